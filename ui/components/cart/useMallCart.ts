// The member's cart on the mall screen: the cart tab, adding the selected product, changing a
// line's quantity and removing a line. The cart belongs to whoever is signed in: it is fetched on
// every sign-in and emptied on sign-out, and an answer that arrives after the member changed is
// dropped, so one member's cart never shows for another.
import { computed, watch, type Ref } from 'vue';
import { addToCart, cartCount, cartTotal, fetchCart, removeCartLine, setCartQuantity, type CartLine } from '@/api/cart';
import { allowedQuantity, type MallProduct } from '@/api/mall';
import { createCartState } from './cartState';

export function useMallCart(locale: Ref<string>, signedIn: Ref<boolean>) {
  const state = createCartState();
  // Advanced by every sign-in change: cart answers asked for before it are void.
  let member = 0;

  const total = computed(() => cartTotal(state.lines));
  const count = computed(() => cartCount(state.lines));

  /** The cart as the service holds it, or null when the member changed meanwhile. */
  async function fetchOwnCart(): Promise<CartLine[] | null> {
    const asked = member;
    const lines = await fetchCart(locale.value);
    return asked === member ? lines : null;
  }

  async function loadCart(): Promise<void> {
    state.loading = true;
    try {
      const lines = await fetchOwnCart();
      if (lines) state.lines = lines;
    } catch {
      state.error = 'mall.cartError';
    } finally {
      state.loading = false;
    }
  }

  /** The cart tab was opened: the cart is read again. */
  async function openCart(): Promise<void> {
    state.notice = '';
    state.error = '';
    if (!signedIn.value) return;
    await loadCart();
  }

  function clearNotice(): void {
    state.notice = '';
  }

  /** Adds the product on show in the chosen quantity. */
  async function add(product: MallProduct | null, quantity: number): Promise<void> {
    if (!product || state.adding) return;
    if (!signedIn.value) {
      state.notice = 'mall.loginRequired';
      return;
    }
    if (product.stock < 1) {
      state.notice = 'mall.outOfStock';
      return;
    }
    state.adding = true;
    state.notice = '';
    try {
      await addToCart(product.id, quantity);
      const lines = await fetchOwnCart();
      if (lines) state.lines = lines;
      state.notice = 'mall.added';
    } catch {
      state.notice = 'mall.actionFailed';
    } finally {
      state.adding = false;
    }
  }

  /** Asks the service for the line's new quantity (at least 1); each press sends its own request. */
  async function changeQuantity(line: CartLine, asked: number): Promise<void> {
    const quantity = allowedQuantity(asked);
    state.notice = '';
    try {
      await setCartQuantity(line.id, quantity);
      state.lines = state.lines.map((held) => (held.id === line.id ? { ...held, quantity } : held));
      state.notice = 'mall.cartUpdated';
    } catch {
      state.notice = 'mall.actionFailed';
    }
  }

  async function removeLine(line: CartLine): Promise<void> {
    state.notice = '';
    try {
      await removeCartLine(line.id);
      state.lines = state.lines.filter((held) => held.id !== line.id);
      state.notice = 'mall.cartRemoved';
    } catch {
      state.notice = 'mall.actionFailed';
    }
  }

  /** A cart checkout was paid: the service removed the bought lines, so the screen drops them. */
  function emptyLines(): void {
    state.lines = [];
  }

  // From the start: the count pill is known as soon as the member is.
  watch(
    signedIn,
    async (isIn) => {
      member += 1;
      if (!isIn) {
        state.lines = [];
        return;
      }
      try {
        const lines = await fetchOwnCart();
        if (lines) state.lines = lines;
      } catch {
        // The count pill stays as it was.
      }
    },
    { immediate: true },
  );

  return { state, total, count, loadCart, openCart, clearNotice, add, changeQuantity, removeLine, emptyLines };
}
