// The cart tab's state: the member's lines, its own loading flag, error and notice. Apart from
// the catalog's, so that each tab shows only its own error.
import { reactive } from 'vue';
import type { CartLine } from '@/api/cart';

export interface CartState {
  lines: CartLine[];
  loading: boolean;
  /** Catalog key of the message shown in place of the cart; empty when none. */
  error: string;
  /** Catalog key of the one-line notice of the last cart action (under the detail or the cart). */
  notice: string;
  /** An add-to-cart is under way. */
  adding: boolean;
}

export function createCartState(): CartState {
  return reactive<CartState>({ lines: [], loading: false, error: '', notice: '', adding: false });
}
