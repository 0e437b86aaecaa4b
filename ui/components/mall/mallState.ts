// The mall catalog's state: the tab on show, the categories, the product grid (held by the paged
// list) and the product on show. The screen's own; every visit starts afresh. The cart tab keeps
// its own state (components/cart/cartState.ts).
import { reactive } from 'vue';
import type { MallCategory, MallProduct } from '@/api/mall';
import type { PagedList } from '@/composables/usePagedList';

export type MallTab = 'catalog' | 'cart';

export interface MallState {
  tab: MallTab;
  categories: MallCategory[];
  products: MallProduct[];
  selected: MallProduct | null;
  /** The chosen category id; empty means all. */
  category: string;
  keyword: string;
  /** The quantity chosen for the selected product. */
  quantity: number;
  /** The catalog (categories, first page and the first product's detail) is loading. */
  loading: boolean;
  loadingMore: boolean;
  /** The selected product's detail is on its way (the list form is on show meanwhile). */
  detailLoading: boolean;
  /** Catalog key of the message shown in place of the grid; empty when none. */
  error: string;
  page: number;
  hasMore: boolean;
}

/** The state, with the grid's fields those of `list`. */
export function createMallState(list: PagedList<MallProduct>): MallState {
  return reactive({
    tab: 'catalog',
    categories: [],
    products: list.items,
    selected: null,
    category: '',
    keyword: '',
    quantity: 1,
    loading: list.loading,
    loadingMore: list.loadingMore,
    detailLoading: false,
    error: '',
    page: list.page,
    hasMore: list.hasMore,
  }) as MallState;
}
