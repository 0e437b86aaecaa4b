// The checkout dialog's rules: the review (addresses, the quote, placing the order), the payment
// (the code as a QR image, the confirmation on the member's press) and the complete step.
//
// Every request belongs to the opening that sent it: an answer that comes after the dialog was
// closed or opened afresh changes nothing, so a late confirmation can never complete the next
// opening. A quote belongs to the address and lines it was asked for: only the newest quote is
// shown, and the order can be placed only while no quote runs and the shown one is for the chosen
// address, so an order never goes out with one address and another address's hashes or total.
import { computed, reactive, shallowRef, toRaw, type Ref } from 'vue';
import { fetchAddresses, type MemberAddress } from '@/api/addresses';
import type { CartLine } from '@/api/cart';
import {
  createPayment,
  placeOrder,
  quoteCheckout,
  syncPaidOrder,
  type CheckoutQuote,
  type PaymentCode,
  type PlacedOrder,
} from '@/api/checkout';
import { latestOnly } from '@/composables/latestOnly';
import { paymentQrImage } from '@/components/checkout/paymentQr';

export type CheckoutStep = 'review' | 'payment' | 'complete';

/** What the caller opens the dialog with. */
export interface CheckoutOpening {
  /** The lines to order; for a direct purchase one line whose id is the product id. */
  cart: readonly CartLine[];
  /** The pay serial of an unpaid order: the dialog goes straight to payment. */
  paySn: string;
  /** The amount the caller expects, shown when nothing better is known. */
  amount: number;
  /** The lines are a direct purchase rather than cart lines. */
  direct: boolean;
}

/** A quote with the address and lines it was asked for. */
export interface ShownQuote {
  quote: CheckoutQuote;
  addressId: string;
  lines: readonly CartLine[];
}

export interface CheckoutSummary {
  goods: number;
  shipping: number;
  discount: number;
  showDiscount: boolean;
  total: number;
}

export interface CheckoutDeps {
  locale: Ref<string>;
  /** The service confirmed the payment of the current opening. */
  onCompleted: () => void;
}

/** The summary of a quote: goods never below 0, the discount shown only when there is one. */
export function checkoutSummary(quote: CheckoutQuote): CheckoutSummary {
  return {
    goods: Math.max(0, quote.amount - quote.shippingFee + quote.discount),
    shipping: quote.shippingFee,
    discount: quote.discount,
    showDiscount: quote.discount !== 0,
    total: quote.amount,
  };
}

/** The id of the default address, else of the first, else empty. */
export function preferredAddressId(addresses: readonly MemberAddress[]): string {
  return (addresses.find((address) => address.isDefault) ?? addresses[0])?.id ?? '';
}

function closedOpening(): CheckoutOpening {
  return { cart: [], paySn: '', amount: 0, direct: false };
}

export function useCheckout({ locale, onCompleted }: CheckoutDeps) {
  const state = reactive({
    addresses: [] as MemberAddress[],
    addressId: '',
    quote: null as ShownQuote | null,
    placed: null as PlacedOrder | null,
    payment: null as PaymentCode | null,
    qrImage: '',
    step: 'review' as CheckoutStep,
    /** An address load, a quote shown as busy, a payment creation or a confirmation runs. */
    busy: false,
    ordering: false,
    quoting: false,
    /** The payment code is being made (the QR box shows a spinner). */
    makingCode: false,
    /** Catalog key of the message under the body; empty when none. */
    error: '',
    managerShown: false,
  });
  const opening = shallowRef<CheckoutOpening>(closedOpening());

  const openings = latestOnly();
  const quotes = latestOnly();
  /** The running newest quote set busy and must clear it. */
  let quoteHoldsBusy = false;

  const payAmount = computed(() => state.placed?.amount || opening.value.amount || state.quote?.quote.amount || 0);
  const paySerial = computed(() => state.placed?.paySn || opening.value.paySn);
  const summary = computed(() => (state.quote ? checkoutSummary(state.quote.quote) : null));
  const quoteIsForChoice = computed(
    () =>
      state.quote !== null &&
      state.addressId !== '' &&
      state.quote.addressId === state.addressId &&
      toRaw(state.quote.lines) === opening.value.cart,
  );
  const canPlace = computed(
    () => state.step === 'review' && !state.busy && !state.ordering && !state.quoting && quoteIsForChoice.value,
  );
  const titleKey = computed(() => (state.step === 'payment' ? 'mall.paymentTitle' : 'mall.checkoutTitle'));
  const subtitleKey = computed(() => (state.step === 'payment' ? 'mall.paymentSubtitle' : 'mall.checkoutSubtitle'));
  const closeLabelKey = computed(() => (state.step === 'complete' ? 'common.close' : 'mall.payLater'));

  function reset(): void {
    state.addresses = [];
    state.addressId = '';
    state.quote = null;
    state.placed = null;
    state.payment = null;
    state.qrImage = '';
    state.step = 'review';
    state.busy = false;
    state.ordering = false;
    state.quoting = false;
    state.makingCode = false;
    state.error = '';
    state.managerShown = false;
    quoteHoldsBusy = false;
  }

  async function quote(showBusy: boolean): Promise<void> {
    const lines = opening.value.cart;
    const addressId = state.addressId;
    if (addressId === '' || lines.length === 0) return;
    const open = openings.current();
    const ticket = quotes.begin();
    const current = () => openings.isCurrent(open) && quotes.isCurrent(ticket);
    state.quoting = true;
    if (showBusy) {
      state.busy = true;
      quoteHoldsBusy = true;
    }
    state.error = '';
    try {
      const answer = await quoteCheckout(lines, addressId, !opening.value.direct);
      if (current()) state.quote = { quote: answer, addressId, lines };
    } catch {
      if (current()) state.error = 'mall.checkoutPreviewError';
    } finally {
      if (current()) {
        state.quoting = false;
        if (quoteHoldsBusy) state.busy = false;
        quoteHoldsBusy = false;
      }
    }
  }

  async function preparePayment(open: number, paySn: string): Promise<void> {
    state.step = 'payment';
    state.busy = true;
    state.makingCode = true;
    state.error = '';
    state.payment = null;
    state.qrImage = '';
    try {
      const payment = await createPayment(paySn, locale.value);
      if (!openings.isCurrent(open)) return;
      const image = await paymentQrImage(payment.qrContent);
      if (!openings.isCurrent(open)) return;
      state.payment = payment;
      state.qrImage = image;
    } catch {
      if (openings.isCurrent(open)) state.error = 'mall.paymentCreateError';
    } finally {
      if (openings.isCurrent(open)) {
        state.busy = false;
        state.makingCode = false;
      }
    }
  }

  /** Starts the dialog afresh for what the caller opens it with. */
  async function start(input: CheckoutOpening): Promise<void> {
    const open = openings.begin();
    quotes.invalidate();
    opening.value = { ...input, cart: [...input.cart] };
    reset();
    if (input.paySn !== '') {
      await preparePayment(open, input.paySn);
      return;
    }
    state.busy = true;
    try {
      const addresses = await fetchAddresses(locale.value);
      if (!openings.isCurrent(open)) return;
      state.addresses = addresses;
      state.addressId = preferredAddressId(addresses);
      if (addresses.length === 0) state.error = 'mall.checkoutNoAddress';
    } catch {
      if (openings.isCurrent(open)) state.error = 'mall.checkoutAddressError';
    } finally {
      if (openings.isCurrent(open)) state.busy = false;
    }
    if (openings.isCurrent(open) && state.addressId !== '') await quote(true);
  }

  /** The dialog was closed: whatever answers later belongs to no opening. */
  function stop(): void {
    openings.invalidate();
    quotes.invalidate();
    opening.value = closedOpening();
  }

  /** The member picked another address in the menu. */
  async function chooseAddress(id: string): Promise<void> {
    if (state.step !== 'review' || state.ordering) return;
    state.addressId = id;
    await quote(true);
  }

  function toggleManager(): void {
    state.managerShown = !state.managerShown;
  }

  /** The compact address manager loaded the member's full list after a change. */
  async function addressesChanged(addresses: MemberAddress[]): Promise<void> {
    if (state.step !== 'review' || state.ordering) return;
    state.addresses = addresses;
    if (addresses.length > 0) state.error = '';
    if (!addresses.some((address) => address.id === state.addressId)) {
      state.addressId = preferredAddressId(addresses);
    }
    await quote(false);
  }

  async function place(): Promise<void> {
    const shown = state.quote;
    if (!canPlace.value || shown === null) return;
    const open = openings.current();
    state.ordering = true;
    state.error = '';
    let placed: PlacedOrder;
    try {
      placed = await placeOrder(shown.lines, shown.addressId, shown.quote, !opening.value.direct);
    } catch {
      if (openings.isCurrent(open)) {
        state.error = 'mall.checkoutSubmitError';
        state.ordering = false;
      }
      return;
    }
    if (!openings.isCurrent(open)) return;
    state.placed = placed;
    await preparePayment(open, placed.paySn);
    if (openings.isCurrent(open)) state.ordering = false;
  }

  /** The member says the phone payment is done: one confirmation request per press. */
  async function checkPayment(): Promise<void> {
    const paySn = paySerial.value;
    if (state.step !== 'payment' || state.busy || paySn === '') return;
    const open = openings.current();
    state.busy = true;
    state.error = '';
    try {
      const paid = await syncPaidOrder(paySn);
      if (!openings.isCurrent(open)) return;
      if (paid) {
        state.step = 'complete';
        onCompleted();
      } else {
        state.error = 'mall.paymentPending';
      }
    } catch {
      if (openings.isCurrent(open)) state.error = 'mall.paymentPending';
    } finally {
      if (openings.isCurrent(open)) state.busy = false;
    }
  }

  return {
    state,
    opening,
    payAmount,
    paySerial,
    summary,
    canPlace,
    titleKey,
    subtitleKey,
    closeLabelKey,
    start,
    stop,
    chooseAddress,
    toggleManager,
    addressesChanged,
    place,
    checkPayment,
  };
}
