import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ref } from 'vue';
import QRCode from 'qrcode';
import type { CartLine } from '@/api/cart';
import type { CheckoutQuote } from '@/api/checkout';
import { checkoutSummary, useCheckout, type CheckoutOpening } from '@/components/checkout/useCheckout';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('qrcode', () => ({ default: { toDataURL: vi.fn() } }));

const toDataURL = vi.mocked(QRCode.toDataURL) as unknown as ReturnType<typeof vi.fn>;

interface Deferred {
  promise: Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

function deferred(): Deferred {
  let resolve!: (value: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<unknown>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** Every request waits here, by method, in the order sent, until the test answers it. */
let pending: { method: string; params: Record<string, unknown>; answer: Deferred }[];

function ask(method: string, params: Record<string, unknown> = {}): Promise<unknown> {
  const answer = deferred();
  pending.push({ method, params, answer });
  return answer.promise;
}

function sent(method: string) {
  return pending.filter((request) => request.method === method);
}

/** Answers the oldest unanswered request of the method and lets the dialog take it in. */
async function answer(method: string, value: unknown, index = 0): Promise<void> {
  const request = sent(method)[index];
  if (!request) throw new Error(`no ${method} request was sent`);
  pending.splice(pending.indexOf(request), 1);
  if (value instanceof Error) request.answer.reject(value);
  else request.answer.resolve(value);
  await flushPromises();
}

const lines: CartLine[] = [
  { id: '7', productId: '70', title: 'A', image: '', price: 10, quantity: 1, storeName: 'S1' },
  { id: '9', productId: '90', title: 'B', image: '', price: 20, quantity: 2, storeName: 'S2' },
];

function addressRecord(id: string, isDefault = false) {
  return { address_id: id, true_name: `N${id}`, area_info: 'R', address: 'St', is_default: isDefault ? 1 : 0 };
}

function quoteAnswer(amount: number, hash: string) {
  return {
    order_amount: String(amount),
    shipping_fee_total: '10',
    vat_hash: hash,
    rpt_info: { rpacket_t_id: '11', rpacket_price: '5' },
  };
}

const cartOpening: CheckoutOpening = { cart: lines, paySn: '', amount: 0, direct: false };

function setup() {
  const completed = vi.fn();
  const checkout = useCheckout({ locale: ref('ko'), onCompleted: completed });
  return { checkout, completed };
}

/** A cart opening with addresses a1 and a2 (a2 the default) and a quote for a2 shown. */
async function openedWithQuote() {
  const opened = setup();
  void opened.checkout.start(cartOpening);
  await answer('address_list', { address_list: [addressRecord('a1'), addressRecord('a2', true)] });
  await answer('buy_step1', quoteAnswer(100, 'h-a2'));
  return opened;
}

beforeEach(() => {
  service.reset();
  pending = [];
  service.get.mockImplementation((_controller, method) => ask(method));
  service.post.mockImplementation((_controller, method, params) => ask(method, params ?? {}));
  toDataURL.mockReset().mockImplementation((content: string) => Promise.resolve(`data:image/png;base64,${content}`));
});

describe('the summary', () => {
  it.each([
    { quote: { amount: 100, shippingFee: 10, discount: 5 }, goods: 95, showDiscount: true },
    { quote: { amount: 30, shippingFee: 0, discount: 0 }, goods: 30, showDiscount: false },
    { quote: { amount: 5, shippingFee: 10, discount: 0 }, goods: 0, showDiscount: false },
  ])('of $quote shows goods $goods', ({ quote, goods, showDiscount }) => {
    const summary = checkoutSummary(quote as CheckoutQuote);
    expect(summary).toEqual({
      goods,
      shipping: quote.shippingFee,
      discount: quote.discount,
      showDiscount,
      total: quote.amount,
    });
  });
});

describe('a cart checkout', () => {
  it('reviews, places, pays and completes', async () => {
    const { checkout, completed } = setup();
    void checkout.start(cartOpening);
    expect(checkout.state).toMatchObject({ step: 'review', busy: true });
    await answer('address_list', { address_list: [addressRecord('a1'), addressRecord('a2', true)] });
    expect(checkout.state.addressId).toBe('a2');
    expect(checkout.state.busy).toBe(true);
    expect(sent('buy_step1')[0].params).toEqual({ ifcart: 1, cart_id: '7|1,9|2', address_id: 'a2' });
    expect(checkout.canPlace.value).toBe(false);

    await answer('buy_step1', quoteAnswer(100, 'h-a2'));
    expect(checkout.state.busy).toBe(false);
    expect(checkout.summary.value).toMatchObject({ goods: 95, shipping: 10, discount: 5, total: 100 });
    expect(checkout.canPlace.value).toBe(true);
    expect(checkout.titleKey.value).toBe('mall.checkoutTitle');

    void checkout.place();
    expect(checkout.state.ordering).toBe(true);
    expect(checkout.canPlace.value).toBe(false);
    expect(sent('buy_step2')[0].params).toMatchObject({ address_id: 'a2', vat_hash: 'h-a2', rpt: '11|5' });
    await answer('buy_step2', { pay_sn: 'P1', pay_amount: '90' });
    expect(checkout.state.step).toBe('payment');
    expect(checkout.titleKey.value).toBe('mall.paymentTitle');
    expect(sent('create')[0].params).toEqual({ pay_sn: 'P1', locale: 'ko' });
    await answer('create', { qr_content: 'pay:P1' });
    expect(toDataURL).toHaveBeenCalledWith('pay:P1', {
      width: 230,
      margin: 1,
      errorCorrectionLevel: 'M',
      color: { dark: '#102f31', light: '#ffffff' },
    });
    expect(checkout.state).toMatchObject({ qrImage: 'data:image/png;base64,pay:P1', busy: false, ordering: false });
    expect(checkout.payAmount.value).toBe(90);

    void checkout.checkPayment();
    void checkout.checkPayment();
    expect(sent('sync_paid_order')).toHaveLength(1);
    await answer('sync_paid_order', { changed: false, reason: 'no_payment' });
    expect(checkout.state).toMatchObject({ step: 'payment', error: 'mall.paymentPending', busy: false });

    void checkout.checkPayment();
    expect(sent('sync_paid_order')[0].params).toEqual({ pay_sn: 'P1' });
    await answer('sync_paid_order', { changed: true });
    expect(checkout.state).toMatchObject({ step: 'complete', error: '' });
    expect(checkout.closeLabelKey.value).toBe('common.close');
    expect(completed).toHaveBeenCalledTimes(1);
  });

  it('sends a direct purchase as not from the cart', async () => {
    const { checkout } = setup();
    const product: CartLine = { ...lines[0], id: '42', quantity: 3 };
    void checkout.start({ cart: [product], paySn: '', amount: 0, direct: true });
    await answer('address_list', { address_list: [addressRecord('a1')] });
    expect(sent('buy_step1')[0].params).toEqual({ ifcart: 0, cart_id: '42|3', address_id: 'a1' });
  });

  it('stays in review when placing fails, and may try again', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.place();
    await answer('buy_step2', { order_id: '1' });
    expect(checkout.state).toMatchObject({ step: 'review', ordering: false, error: 'mall.checkoutSubmitError' });
    expect(sent('create')).toHaveLength(0);
    void checkout.place();
    await answer('buy_step2', new Error('NETWORK'));
    expect(checkout.state.error).toBe('mall.checkoutSubmitError');
    expect(checkout.canPlace.value).toBe(true);
  });

  it('refuses lines whose id is not digits before any quote request', async () => {
    const { checkout } = setup();
    void checkout.start({ ...cartOpening, cart: [{ ...lines[0], id: 'x7' }] });
    await answer('address_list', { address_list: [addressRecord('a1')] });
    expect(sent('buy_step1')).toHaveLength(0);
    expect(checkout.state).toMatchObject({ error: 'mall.checkoutPreviewError', busy: false, quoting: false });
    expect(checkout.canPlace.value).toBe(false);
  });

  it.each([
    { addresses: { address_list: [] }, error: 'mall.checkoutNoAddress' },
    { addresses: new Error('NETWORK'), error: 'mall.checkoutAddressError' },
  ])('shows $error without a quote, until the manager brings an address', async ({ addresses, error }) => {
    const { checkout } = setup();
    void checkout.start(cartOpening);
    await answer('address_list', addresses);
    expect(checkout.state).toMatchObject({ error, busy: false, addressId: '' });
    expect(sent('buy_step1')).toHaveLength(0);
    expect(checkout.canPlace.value).toBe(false);

    checkout.toggleManager();
    expect(checkout.state.managerShown).toBe(true);
    void checkout.addressesChanged([
      { id: 'a5', name: 'N', phone: '', areaId: '', cityId: '', areaInfo: '', address: '', isDefault: false },
    ]);
    expect(checkout.state).toMatchObject({ error: '', addressId: 'a5', busy: false, quoting: true });
    await answer('buy_step1', quoteAnswer(40, 'h-a5'));
    expect(checkout.canPlace.value).toBe(true);
  });
});

describe('the quote guard', () => {
  it('keeps Place off while a quote runs and while the shown quote is for another address', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.chooseAddress('a1');
    expect(checkout.canPlace.value).toBe(false);
    await answer('buy_step1', new Error('NETWORK'));
    expect(checkout.state.error).toBe('mall.checkoutPreviewError');
    expect(checkout.state.quote?.addressId).toBe('a2');
    expect(checkout.canPlace.value).toBe(false);
    void checkout.place();
    expect(sent('buy_step2')).toHaveLength(0);

    void checkout.chooseAddress('a2');
    await answer('buy_step1', quoteAnswer(120, 'h-a2-again'));
    expect(checkout.canPlace.value).toBe(true);
  });

  it('keeps Place off while a quiet quote for the same address runs', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.addressesChanged([...checkout.state.addresses]);
    expect(checkout.state).toMatchObject({ busy: false, quoting: true, addressId: 'a2' });
    expect(checkout.canPlace.value).toBe(false);
    void checkout.place();
    expect(sent('buy_step2')).toHaveLength(0);
    await answer('buy_step1', quoteAnswer(110, 'h-a2-new'));
    expect(checkout.canPlace.value).toBe(true);
  });

  it('drops a quote that answers after a newer one was asked for', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.chooseAddress('a1');
    void checkout.chooseAddress('a2');
    await answer('buy_step1', quoteAnswer(200, 'h-a2-new'), 1);
    expect(checkout.state.quote).toMatchObject({ addressId: 'a2', quote: { vatHash: 'h-a2-new' } });
    expect(checkout.state.busy).toBe(false);
    await answer('buy_step1', quoteAnswer(300, 'h-a1-late'));
    expect(checkout.state.quote).toMatchObject({ addressId: 'a2', quote: { vatHash: 'h-a2-new' } });
    expect(checkout.state.error).toBe('');

    void checkout.place();
    expect(sent('buy_step2')[0].params).toMatchObject({ address_id: 'a2', vat_hash: 'h-a2-new' });
  });

  it('clears busy when a quote shown as busy is overtaken by a quiet one', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.chooseAddress('a1');
    expect(checkout.state.busy).toBe(true);
    void checkout.addressesChanged([
      { id: 'a1', name: 'N', phone: '', areaId: '', cityId: '', areaInfo: '', address: '', isDefault: false },
    ]);
    await answer('buy_step1', quoteAnswer(50, 'h-a1'), 1);
    expect(checkout.state).toMatchObject({ busy: false, quoting: false, quote: { addressId: 'a1' } });
    expect(checkout.canPlace.value).toBe(true);
  });
});

describe('the third caller', () => {
  it('goes straight to payment with the serial and amount, and loads no addresses', async () => {
    const { checkout, completed } = setup();
    void checkout.start({ cart: [], paySn: 'P9', amount: 58, direct: false });
    expect(checkout.state).toMatchObject({ step: 'payment', busy: true });
    expect(checkout.payAmount.value).toBe(58);
    expect(sent('create')[0].params).toEqual({ pay_sn: 'P9', locale: 'ko' });
    await answer('create', { qr_content: '' });
    expect(checkout.state).toMatchObject({ step: 'payment', error: 'mall.paymentCreateError', qrImage: '' });
    expect(sent('address_list')).toHaveLength(0);

    void checkout.checkPayment();
    expect(sent('sync_paid_order')[0].params).toEqual({ pay_sn: 'P9' });
    await answer('sync_paid_order', { changed: false, reason: 'not_pending' });
    expect(checkout.state.step).toBe('complete');
    expect(completed).toHaveBeenCalledTimes(1);
  });
});

describe('every request belongs to its opening', () => {
  it('a late placed order neither moves nor pays the next opening', async () => {
    const { checkout } = await openedWithQuote();
    void checkout.place();
    checkout.stop();
    void checkout.start(cartOpening);
    await answer('buy_step2', { pay_sn: 'P1' });
    expect(checkout.state).toMatchObject({ step: 'review', ordering: false, placed: null, busy: true });
    expect(sent('create')).toHaveLength(0);
  });

  it('a late payment code does not fill the next opening', async () => {
    const { checkout } = setup();
    void checkout.start({ cart: [], paySn: 'P1', amount: 10, direct: false });
    void checkout.start({ cart: [], paySn: 'P2', amount: 20, direct: false });
    await answer('create', { qr_content: 'pay:P1' });
    expect(checkout.state).toMatchObject({ qrImage: '', busy: true });
    await answer('create', { qr_content: 'pay:P2' });
    expect(checkout.state).toMatchObject({ qrImage: 'data:image/png;base64,pay:P2', busy: false });
  });

  it('a late confirmation never completes the next opening', async () => {
    const { checkout, completed } = setup();
    void checkout.start({ cart: [], paySn: 'P1', amount: 10, direct: false });
    await answer('create', { qr_content: 'pay:P1' });
    void checkout.checkPayment();
    checkout.stop();
    void checkout.start(cartOpening);
    await answer('sync_paid_order', { changed: true });
    expect(completed).not.toHaveBeenCalled();
    expect(checkout.state).toMatchObject({ step: 'review', error: '' });
  });

  it('a late confirmation after closing completes nothing', async () => {
    const { checkout, completed } = setup();
    void checkout.start({ cart: [], paySn: 'P1', amount: 10, direct: false });
    await answer('create', { qr_content: 'pay:P1' });
    void checkout.checkPayment();
    checkout.stop();
    await answer('sync_paid_order', { changed: true });
    expect(completed).not.toHaveBeenCalled();
  });
});
