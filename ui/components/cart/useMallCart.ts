// The member's cart on the mall screen: the cart tab, adding the selected product, changing a
// line's quantity and removing a line. The cart belongs to whoever is signed in: it is fetched on
// every sign-in and emptied on sign-out, and an answer that arrives after the member changed is
// dropped, so one member's cart never shows for another.
import { computed, watch, type Ref } from 'vue';
import {
  addToCart,
  allowedQuantity,
  cartCount,
  cartTotal,
  fetchCart,
  removeCartLine,
  setCartQuantity,
  type CartLine,
} from '@/api/mall';
import type { MallState } from '@/components/mall/mallState';

export function useMallCart(state: MallState, locale: Ref<string>, signedIn: Ref<boolean>) {
  // Advanced by every sign-in change: cart answers asked for before it are void.
  let member = 0;

  const total = computed(() => cartTotal(state.cart));
  const count = computed(() => cartCount(state.cart));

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
      if (lines) state.cart = lines;
    } catch {
      state.error = 'mall.cartError';
    } finally {
      state.loading = false;
    }
  }

  async function openCart(): Promise<void> {
    state.tab = 'cart';
    state.notice = '';
    state.error = '';
    if (!signedIn.value) return;
    await loadCart();
  }

  function openCatalog(): void {
    state.tab = 'catalog';
  }

  async function addSelected(): Promise<void> {
    const product = state.selected;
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
      await addToCart(product.id, state.quantity);
      const lines = await fetchOwnCart();
      if (lines) state.cart = lines;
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
      state.cart = state.cart.map((held) => (held.id === line.id ? { ...held, quantity } : held));
      state.notice = 'mall.cartUpdated';
    } catch {
      state.notice = 'mall.actionFailed';
    }
  }

  async function removeLine(line: CartLine): Promise<void> {
    state.notice = '';
    try {
      await removeCartLine(line.id);
      state.cart = state.cart.filter((held) => held.id !== line.id);
      state.notice = 'mall.cartRemoved';
    } catch {
      state.notice = 'mall.actionFailed';
    }
  }

  // From the start: the count pill is known as soon as the member is.
  watch(
    signedIn,
    async (isIn) => {
      member += 1;
      if (!isIn) {
        state.cart = [];
        return;
      }
      try {
        const lines = await fetchOwnCart();
        if (lines) state.cart = lines;
      } catch {
        // The count pill stays as it was.
      }
    },
    { immediate: true },
  );

  return { total, count, loadCart, openCart, openCatalog, addSelected, changeQuantity, removeLine };
}
