// The market's list and detail: filters, the first page and further pages, the selected listing
// with its cached detail, and the media on show. The screen's own; nothing here outlives it.
import { reactive, type Ref } from 'vue';
import { latestOnly } from '@/composables/latestOnly';
import { useListKeyword } from '@/composables/useListKeyword';
import { usePagedList } from '@/composables/usePagedList';
import {
  fetchUsedCategories,
  fetchUsedItemDetail,
  fetchUsedItems,
  MARKET_PAGE_SIZE,
  type MarketSort,
  type UsedCategory,
  type UsedItem,
} from '@/api/market';
import { firstMedia, keepsPickedMedia, mergeDetail, type MediaKind } from './marketMedia';

export interface MarketState {
  keyword: string;
  category: string;
  sort: MarketSort;
  categoriesExpanded: boolean;
  categories: UsedCategory[];
  items: UsedItem[];
  page: number;
  hasMore: boolean;
  listLoading: boolean;
  loadingMore: boolean;
  detailLoading: boolean;
  /** Catalog key of the list's error; empty when none. */
  listError: string;
  selected: UsedItem | null;
  mediaKind: MediaKind;
  mediaUrl: string;
}

function errorLine(failure: unknown): string {
  return failure instanceof Error ? `${failure.name}: ${failure.message}` : 'Unknown error';
}

export function useMarketBrowse(locale: Ref<string>) {
  const list = usePagedList<UsedItem>({
    fetchPage: async (page) => {
      const answer = await fetchUsedItems(query(page));
      return { items: answer.data, hasMore: answer.hasMore };
    },
    idOf: (item) => item.id,
  });
  // The list's own fields live in the paged list; the state shows them under the screen's names.
  const state = reactive<MarketState>({
    keyword: '',
    category: '',
    sort: 'latest',
    categoriesExpanded: false,
    categories: [],
    items: list.items as unknown as UsedItem[],
    page: list.page as unknown as number,
    hasMore: list.hasMore as unknown as boolean,
    listLoading: list.loading as unknown as boolean,
    loadingMore: list.loadingMore as unknown as boolean,
    detailLoading: false,
    listError: '',
    selected: null,
    mediaKind: 'image',
    mediaUrl: '',
  });
  // Details per item id, for the life of the screen or until a refresh or a language change.
  const detailCache = new Map<string, UsedItem>();
  // Advanced by every selection (and by what clears it): older detail answers are void.
  const shown = latestOnly();
  const keyword = useListKeyword(() => void reload());

  function showMedia(item: UsedItem): void {
    const media = firstMedia(item);
    state.mediaKind = media.kind;
    state.mediaUrl = media.url;
  }

  function pickMedia(kind: MediaKind, url: string): void {
    state.mediaKind = kind;
    state.mediaUrl = url;
  }

  function clearSelection(): void {
    shown.invalidate();
    state.detailLoading = false;
    state.selected = null;
    state.mediaUrl = '';
  }

  function query(page: number) {
    return {
      locale: locale.value,
      keyword: state.keyword.trim(),
      categoryId: state.category,
      sort: state.sort,
      page,
      limit: MARKET_PAGE_SIZE,
    };
  }

  async function select(item: UsedItem): Promise<void> {
    const mine = shown.begin();
    const cached = detailCache.get(item.id);
    state.selected = cached ? mergeDetail(item, cached) : item;
    showMedia(state.selected);
    if (cached) {
      state.detailLoading = false;
      return;
    }
    state.detailLoading = true;
    try {
      const detail = await fetchUsedItemDetail(item.id, locale.value);
      if (!shown.isCurrent(mine) || state.selected?.id !== item.id) return;
      const merged = mergeDetail(item, detail);
      detailCache.set(item.id, merged);
      state.selected = merged;
      const media = { kind: state.mediaKind, url: state.mediaUrl };
      if (!keepsPickedMedia(media, item, merged)) showMedia(merged);
      state.items = state.items.map((listed) => (listed.id === item.id ? { ...listed, ...merged } : listed));
    } catch {
      if (shown.isCurrent(mine)) state.selected = item;
    } finally {
      if (shown.isCurrent(mine)) state.detailLoading = false;
    }
  }

  async function reload(): Promise<void> {
    state.listError = '';
    try {
      const answer = await list.reload();
      if (!answer) return;
      if (state.items.length > 0) void select(state.items[0]);
      else clearSelection();
    } catch (failure) {
      console.error('[market] list request failed', errorLine(failure));
      state.items = [];
      clearSelection();
      state.listError = 'home.loadError';
    }
  }

  const loadMore = list.loadMore;

  async function loadCategories(): Promise<void> {
    try {
      state.categories = await fetchUsedCategories(locale.value);
    } catch {
      state.categories = [];
    }
  }

  function typeKeyword(text: string): void {
    state.keyword = text;
    keyword.typed();
  }

  function searchNow(text: string): void {
    state.keyword = text;
    keyword.searchNow();
  }

  function setCategory(id: string): void {
    state.category = id;
    void reload();
  }

  function setSort(sort: MarketSort): void {
    state.sort = sort;
    void reload();
  }

  function refresh(): void {
    if (state.listLoading) return;
    keyword.cancel();
    detailCache.clear();
    void loadCategories();
    void reload();
  }

  async function changeLanguage(): Promise<void> {
    detailCache.clear();
    await loadCategories();
    await reload();
  }

  /**
   * A change to one listing (a favourite), wherever it shows: the list, the listing on show when
   * it is still that one, and its cached detail, so that selecting it again shows the change.
   */
  function updateListing(itemId: string, change: Partial<UsedItem>): void {
    state.items = state.items.map((listed) => (listed.id === itemId ? { ...listed, ...change } : listed));
    if (state.selected?.id === itemId) state.selected = { ...state.selected, ...change };
    const cached = detailCache.get(itemId);
    if (cached) detailCache.set(itemId, { ...cached, ...change });
    else if (state.selected?.id === itemId) detailCache.set(itemId, { ...state.selected });
  }

  /** Takes a seller's listings out and shows the first that remains. */
  function removeSeller(sellerId: string): void {
    state.items = state.items.filter((item) => item.sellerId !== sellerId);
    clearSelection();
    if (state.items.length > 0) void select(state.items[0]);
  }

  /** A listing handed over by another screen: shown, and listed first when not listed yet. */
  async function showHandedOff(itemId: string): Promise<boolean> {
    try {
      const item = await fetchUsedItemDetail(itemId, locale.value);
      // The first listing's detail, still on its way, must not replace this one.
      shown.invalidate();
      state.detailLoading = false;
      state.selected = item;
      showMedia(item);
      if (!state.items.some((listed) => listed.id === item.id)) state.items = [item, ...state.items];
      return true;
    } catch {
      return false;
    }
  }

  return {
    state,
    select,
    pickMedia,
    reload,
    loadMore,
    loadCategories,
    typeKeyword,
    searchNow,
    setCategory,
    setSort,
    refresh,
    changeLanguage,
    updateListing,
    removeSeller,
    showHandedOff,
    cancelKeywordTimer: keyword.cancel,
  };
}

export type MarketBrowse = ReturnType<typeof useMarketBrowse>;
