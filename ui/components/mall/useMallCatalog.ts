// The mall's catalog: categories, the first page and the first product's detail loaded together,
// further pages appended without repeats, the selected product with its detail, the keyword's
// debounce, and a product handed over by another screen.
import type { Ref } from 'vue';
import {
  allowedQuantity,
  fetchMallCategories,
  fetchMallProductDetail,
  fetchMallProducts,
  MALL_PAGE_SIZE,
  type MallProduct,
} from '@/api/mall';
import { latestOnly } from '@/composables/latestOnly';
import { useListKeyword } from '@/composables/useListKeyword';
import { usePagedList } from '@/composables/usePagedList';
import { createMallState } from './mallState';

export function useMallCatalog(locale: Ref<string>) {
  const list = usePagedList<MallProduct>({
    fetchPage: async (page) => {
      const answer = await fetchMallProducts(locale.value, state.category, state.keyword.trim(), page, MALL_PAGE_SIZE);
      return { items: answer.products, hasMore: answer.hasMore };
    },
    idOf: (product) => product.id,
  });
  const state = createMallState(list);
  // Advanced by everything that chooses the product on show: older detail answers are void.
  const shown = latestOnly();
  const keyword = useListKeyword(() => void loadCatalog());

  async function loadCatalog(): Promise<void> {
    state.error = '';
    try {
      const answer = await list.reload(async () => {
        const [categories, page] = await Promise.all([
          fetchMallCategories(locale.value),
          fetchMallProducts(locale.value, state.category, state.keyword.trim(), 1, MALL_PAGE_SIZE),
        ]);
        // The first product's detail belongs to the load; a product chosen meanwhile wins.
        const chosen = shown.begin();
        state.detailLoading = false;
        const first = page.products[0];
        const detail = first ? await fetchMallProductDetail(first.id, locale.value) : null;
        return { items: page.products, hasMore: page.hasMore, categories, detail, chosen };
      });
      if (!answer) return;
      state.categories = answer.categories;
      if (!shown.isCurrent(answer.chosen)) return;
      state.selected = answer.detail;
      state.quantity = 1;
    } catch {
      state.error = 'mall.loadError';
    }
  }

  async function select(product: MallProduct): Promise<void> {
    const mine = shown.begin();
    state.selected = product;
    state.quantity = 1;
    state.detailLoading = true;
    try {
      const detail = await fetchMallProductDetail(product.id, locale.value);
      if (shown.isCurrent(mine)) state.selected = detail;
    } catch {
      // The list form stays on show.
    } finally {
      if (shown.isCurrent(mine)) state.detailLoading = false;
    }
  }

  /** A product handed over by another screen: shown, and listed first when not listed yet. */
  async function showHandedOff(productId: string): Promise<void> {
    const mine = shown.begin();
    state.detailLoading = false;
    try {
      const detail = await fetchMallProductDetail(productId, locale.value);
      if (!shown.isCurrent(mine)) return;
      state.selected = detail;
      state.quantity = 1;
      if (!state.products.some((product) => product.id === detail.id)) state.products = [detail, ...state.products];
    } catch {
      state.error = 'mall.loadError';
    }
  }

  function decreaseQuantity(): void {
    state.quantity = allowedQuantity(state.quantity - 1);
  }

  function increaseQuantity(): void {
    state.quantity = allowedQuantity(state.quantity + 1);
  }

  function setCategory(id: string): void {
    if (id === state.category) return;
    state.category = id;
    void loadCatalog();
  }

  /** The text as typed: the catalog follows once typing pauses. */
  function typeKeyword(text: string): void {
    if (text === state.keyword) return;
    state.keyword = text;
    keyword.typed();
  }

  /** The search field's search: at once. */
  function searchNow(text: string): void {
    state.keyword = text;
    keyword.searchNow();
  }

  return {
    state,
    loadCatalog,
    loadMore: list.loadMore,
    select,
    showHandedOff,
    decreaseQuantity,
    increaseQuantity,
    setCategory,
    typeKeyword,
    searchNow,
    cancelKeywordTimer: keyword.cancel,
  };
}
