// The mall's catalog: categories and the first page loaded together, further pages appended
// without repeats, the selected product with its detail, the keyword's debounce, and a product
// handed over by another screen.
import type { Ref } from 'vue';
import {
  allowedQuantity,
  fetchMallCategories,
  fetchMallProductDetail,
  fetchMallProducts,
  MALL_PAGE_SIZE,
  type MallProduct,
} from '@/api/mall';
import type { MallState } from './mallState';

export const KEYWORD_DEBOUNCE_MS = 450;

/** The products without a repeated id (the grid shows each product once). */
function withoutRepeats(products: MallProduct[], listed = new Set<string>()): MallProduct[] {
  return products.filter((product) => !listed.has(product.id) && listed.add(product.id));
}

export function useMallCatalog(state: MallState, locale: Ref<string>) {
  // Advanced by every catalog load: an older load's answers are void once a newer one started.
  let loadGeneration = 0;
  // Advanced by everything that chooses the product on show: older detail answers are void.
  let selectGeneration = 0;
  let keywordTimer: ReturnType<typeof setTimeout> | null = null;

  function cancelKeywordTimer(): void {
    if (keywordTimer !== null) clearTimeout(keywordTimer);
    keywordTimer = null;
  }

  function productsPage(page: number) {
    return fetchMallProducts(locale.value, state.category, state.keyword.trim(), page, MALL_PAGE_SIZE);
  }

  async function loadCatalog(): Promise<void> {
    const mine = ++loadGeneration;
    state.loading = true;
    state.error = '';
    try {
      const [categories, page] = await Promise.all([fetchMallCategories(locale.value), productsPage(1)]);
      if (mine !== loadGeneration) return;
      state.categories = categories;
      state.products = withoutRepeats(page.products);
      state.page = 1;
      state.hasMore = page.hasMore;
      const chosen = ++selectGeneration;
      state.detailLoading = false;
      const first = page.products[0];
      const detail = first ? await fetchMallProductDetail(first.id, locale.value) : null;
      if (mine !== loadGeneration || chosen !== selectGeneration) return;
      state.selected = detail;
      state.quantity = 1;
    } catch {
      if (mine === loadGeneration) state.error = 'mall.loadError';
    } finally {
      if (mine === loadGeneration) state.loading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.loading || state.loadingMore || !state.hasMore) return;
    const mine = loadGeneration;
    state.loadingMore = true;
    try {
      const next = state.page + 1;
      const page = await productsPage(next);
      if (mine !== loadGeneration) return;
      const listed = new Set(state.products.map((product) => product.id));
      state.products = [...state.products, ...withoutRepeats(page.products, listed)];
      state.page = next;
      state.hasMore = page.hasMore;
    } catch {
      // Nothing shown; the next scroll asks for the same page again.
    } finally {
      state.loadingMore = false;
    }
  }

  async function select(product: MallProduct): Promise<void> {
    const mine = ++selectGeneration;
    state.selected = product;
    state.quantity = 1;
    state.notice = '';
    state.detailLoading = true;
    try {
      const detail = await fetchMallProductDetail(product.id, locale.value);
      if (mine === selectGeneration) state.selected = detail;
    } catch {
      // The list form stays on show.
    } finally {
      if (mine === selectGeneration) state.detailLoading = false;
    }
  }

  /** A product handed over by another screen: shown, and listed first when not listed yet. */
  async function showHandedOff(productId: string): Promise<void> {
    const mine = ++selectGeneration;
    state.detailLoading = false;
    try {
      const detail = await fetchMallProductDetail(productId, locale.value);
      if (mine !== selectGeneration) return;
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
    cancelKeywordTimer();
    keywordTimer = setTimeout(() => {
      keywordTimer = null;
      void loadCatalog();
    }, KEYWORD_DEBOUNCE_MS);
  }

  /** The search field's search: at once. */
  function searchNow(text: string): void {
    state.keyword = text;
    cancelKeywordTimer();
    void loadCatalog();
  }

  return {
    loadCatalog,
    loadMore,
    select,
    showHandedOff,
    decreaseQuantity,
    increaseQuantity,
    setCategory,
    typeKeyword,
    searchNow,
    cancelKeywordTimer,
  };
}
