// The mall screen's state: the catalog tab and the cart tab share one loading flag, one error
// and one notice. The screen's own; every visit starts afresh.
import { reactive } from 'vue';
import type { CartLine, MallCategory, MallProduct } from '@/api/mall';

export type MallTab = 'catalog' | 'cart';

export interface MallState {
  tab: MallTab;
  categories: MallCategory[];
  products: MallProduct[];
  selected: MallProduct | null;
  cart: CartLine[];
  /** The chosen category id; empty means all. */
  category: string;
  keyword: string;
  /** The quantity chosen for the selected product. */
  quantity: number;
  /** The catalog or the cart is loading. */
  loading: boolean;
  loadingMore: boolean;
  /** The selected product's detail is on its way (the list form is on show meanwhile). */
  detailLoading: boolean;
  /** Catalog key of the message shown in place of the grid or the cart; empty when none. */
  error: string;
  /** Catalog key of the one-line notice under the detail or the cart; empty when none. */
  notice: string;
  /** An add-to-cart is under way. */
  adding: boolean;
  page: number;
  hasMore: boolean;
}

export function createMallState(): MallState {
  return reactive<MallState>({
    tab: 'catalog',
    categories: [],
    products: [],
    selected: null,
    cart: [],
    category: '',
    keyword: '',
    quantity: 1,
    loading: false,
    loadingMore: false,
    detailLoading: false,
    error: '',
    notice: '',
    adding: false,
    page: 1,
    hasMore: false,
  });
}
