// The market's list and detail: filters, the first page and further pages, the selected listing
// with its cached detail, and the media on show. The screen's own; nothing here outlives it.
import { reactive, type Ref } from 'vue';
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

export const KEYWORD_DEBOUNCE_MS = 450;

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

function withoutRepeats(items: UsedItem[]): UsedItem[] {
  const seen = new Set<string>();
  return items.filter((item) => !seen.has(item.id) && seen.add(item.id));
}

export function useMarketBrowse(locale: Ref<string>) {
  const state = reactive<MarketState>({
    keyword: '',
    category: '',
    sort: 'latest',
    categoriesExpanded: false,
    categories: [],
    items: [],
    page: 1,
    hasMore: false,
    listLoading: false,
    loadingMore: false,
    detailLoading: false,
    listError: '',
    selected: null,
    mediaKind: 'image',
    mediaUrl: '',
  });
  // Details per item id, for the life of the screen or until a refresh or a language change.
  const detailCache = new Map<string, UsedItem>();
  // Advanced by every selection (and by what clears it): older detail answers are void.
  let generation = 0;
  let keywordTimer: ReturnType<typeof setTimeout> | null = null;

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
    generation += 1;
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
    generation += 1;
    const mine = generation;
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
      if (mine !== generation || state.selected?.id !== item.id) return;
      const merged = mergeDetail(item, detail);
      detailCache.set(item.id, merged);
      state.selected = merged;
      const media = { kind: state.mediaKind, url: state.mediaUrl };
      if (!keepsPickedMedia(media, item, merged)) showMedia(merged);
      state.items = state.items.map((listed) => (listed.id === item.id ? { ...listed, ...merged } : listed));
    } catch {
      if (mine === generation) state.selected = item;
    } finally {
      if (mine === generation) state.detailLoading = false;
    }
  }

  async function reload(): Promise<void> {
    state.listLoading = true;
    state.listError = '';
    state.page = 1;
    try {
      const answer = await fetchUsedItems(query(1));
      // The list never holds an item twice, not even within one answer.
      state.items = withoutRepeats(answer.data);
      state.hasMore = answer.hasMore;
      if (answer.data.length > 0) void select(answer.data[0]);
      else clearSelection();
    } catch (failure) {
      console.error('[market] list request failed', errorLine(failure));
      state.items = [];
      state.selected = null;
      state.mediaUrl = '';
      state.listError = 'home.loadError';
    } finally {
      state.listLoading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.listLoading || state.loadingMore || !state.hasMore) return;
    state.loadingMore = true;
    try {
      const answer = await fetchUsedItems(query(state.page + 1));
      state.items = withoutRepeats([...state.items, ...answer.data]);
      state.page += 1;
      state.hasMore = answer.hasMore;
    } catch {
      // Nothing shown; the next scroll asks for the same page again.
    } finally {
      state.loadingMore = false;
    }
  }

  async function loadCategories(): Promise<void> {
    try {
      state.categories = await fetchUsedCategories(locale.value);
    } catch {
      state.categories = [];
    }
  }

  function cancelKeywordTimer(): void {
    if (keywordTimer !== null) clearTimeout(keywordTimer);
    keywordTimer = null;
  }

  function typeKeyword(text: string): void {
    state.keyword = text;
    cancelKeywordTimer();
    keywordTimer = setTimeout(() => {
      keywordTimer = null;
      void reload();
    }, KEYWORD_DEBOUNCE_MS);
  }

  function searchNow(text: string): void {
    state.keyword = text;
    cancelKeywordTimer();
    void reload();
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
    cancelKeywordTimer();
    detailCache.clear();
    void loadCategories();
    void reload();
  }

  async function changeLanguage(): Promise<void> {
    detailCache.clear();
    await loadCategories();
    await reload();
  }

  /** A copy of the selected record as the cache's for its id (after a favourite change). */
  function cacheSelected(): void {
    if (state.selected) detailCache.set(state.selected.id, { ...state.selected });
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
      generation += 1;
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
    cacheSelected,
    removeSeller,
    showHandedOff,
    cancelKeywordTimer,
  };
}

export type MarketBrowse = ReturnType<typeof useMarketBrowse>;
