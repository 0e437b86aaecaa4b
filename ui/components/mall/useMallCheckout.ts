// The mall's two ways to buy and the checkout dialog they open: buy the product on show at once
// (one line whose id is the product id, direct), or check out a copy of the cart. After a
// completed cart checkout the cart on screen is emptied without asking the service; a direct
// purchase leaves it as it was.
import { reactive, type Ref } from 'vue';
import type { CartLine } from '@/api/cart';
import type { MallProduct } from '@/api/mall';

export interface MallCheckoutState {
  open: boolean;
  lines: CartLine[];
  amount: number;
  direct: boolean;
}

export interface MallCheckoutDeps {
  signedIn: Ref<boolean>;
  /** Shows a notice under the product on show (the cart's notice line). */
  notify: (key: string) => void;
  /** Empties the cart on screen, without a request. */
  emptyCart: () => void;
}

export function useMallCheckout({ signedIn, notify, emptyCart }: MallCheckoutDeps) {
  const state = reactive<MallCheckoutState>({ open: false, lines: [], amount: 0, direct: false });

  function show(lines: CartLine[], amount: number, direct: boolean): void {
    state.lines = lines;
    state.amount = amount;
    state.direct = direct;
    state.open = true;
  }

  /** Buys the product on show in the chosen quantity, bypassing the cart. */
  function buyNow(product: MallProduct | null, quantity: number): void {
    if (!product) return;
    if (!signedIn.value) {
      notify('mall.loginRequired');
      return;
    }
    if (product.stock < 1) {
      notify('mall.outOfStock');
      return;
    }
    const line: CartLine = {
      id: product.id,
      productId: product.id,
      title: product.title,
      image: product.image,
      price: product.price,
      quantity,
      storeName: product.storeName,
    };
    show([line], product.price * quantity, true);
  }

  /** Checks out a copy of the cart for its total. */
  function checkoutCart(lines: readonly CartLine[], total: number): void {
    if (lines.length === 0) return;
    show(
      lines.map((line) => ({ ...line })),
      total,
      false,
    );
  }

  function close(): void {
    state.open = false;
  }

  function completed(): void {
    if (!state.direct) emptyCart();
    state.open = false;
  }

  return { state, buyNow, checkoutCart, close, completed };
}
