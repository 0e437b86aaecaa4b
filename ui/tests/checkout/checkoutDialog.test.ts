import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import QRCode from 'qrcode';
import type { CartLine } from '@/api/cart';
import CheckoutDialog from '@/components/checkout/CheckoutDialog.vue';
import { createAppI18n } from '@/i18n';
import { deferred, type Deferred } from '../support/deferred';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('qrcode', () => ({ default: { toDataURL: vi.fn() } }));

const toDataURL = vi.mocked(QRCode.toDataURL) as unknown as ReturnType<typeof vi.fn>;

/** Every request waits here, by method, in the order sent, until the test answers it. */
let pending: { method: string; params: Record<string, unknown>; answer: Deferred<unknown> }[];
let wrapper: VueWrapper | null = null;

function ask(method: string, params: Record<string, unknown> = {}): Promise<unknown> {
  const answer = deferred<unknown>();
  pending.push({ method, params, answer });
  return answer.promise;
}

const sent = (method: string) => pending.filter((request) => request.method === method);

/** Answers the oldest unanswered request of the method and lets the dialog take it in. */
async function answer(method: string, value: unknown): Promise<void> {
  const request = sent(method)[0];
  if (!request) throw new Error(`no ${method} request was sent`);
  pending.splice(pending.indexOf(request), 1);
  if (value instanceof Error) request.answer.reject(value);
  else request.answer.resolve(value);
  await flushPromises();
}

const lines: CartLine[] = [
  { id: '7', productId: '70', title: '泡菜', image: '', price: 10, quantity: 1, storeName: 'S1' },
  { id: '9', productId: '90', title: '海苔', image: '', price: 20, quantity: 2, storeName: 'S2' },
];

const address = (id: string, isDefault = false) => ({
  address_id: id,
  true_name: `N${id}`,
  area_info: '吉林 延吉',
  address: `路${id}`,
  is_default: isDefault ? 1 : 0,
});
const ADDRESSES = { address_list: [address('a1'), address('a2', true)] };

function quote(amount: number, hash: string, coupon = '5') {
  return {
    order_amount: String(amount),
    shipping_fee_total: '10',
    vat_hash: hash,
    rpt_info: coupon ? { rpacket_t_id: '11', rpacket_price: coupon } : {},
  };
}

function mountDialog(props: Record<string, unknown>) {
  wrapper = mount(CheckoutDialog, {
    props: { open: true, ...props },
    global: { plugins: [createAppI18n('zh-Hans')] },
    attachTo: document.body,
  });
  return wrapper;
}

const dialog = (view: VueWrapper) => view.find('[role="dialog"]');
const heading = (view: VueWrapper) => view.find('.dialog-header h2').text();
const placeDisabled = (view: VueWrapper) => view.find('.checkout-place').attributes('disabled') !== undefined;
const summaryRows = (view: VueWrapper) =>
  view.findAll('.checkout-summary > div').map((row) => [row.find('dt').text(), row.find('dd').text()]);

async function click(view: VueWrapper, selector: string): Promise<void> {
  await view.find(selector).trigger('click');
  await flushPromises();
}

async function chooseAddress(view: VueWrapper, id: string): Promise<void> {
  await view.find('.checkout-address-select').setValue(id);
  await flushPromises();
}

beforeEach(() => {
  service.reset();
  pending = [];
  service.get.mockImplementation((_controller, method) => ask(method));
  service.post.mockImplementation((_controller, method, params) => ask(method, params ?? {}));
  toDataURL.mockReset().mockImplementation((content: string) => Promise.resolve(`data:image/png;base64,${content}`));
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

describe('the checkout dialog', () => {
  it('goes from review through payment to complete, named after the checkout throughout', async () => {
    const view = mountDialog({ cart: lines });
    expect(view.find('.checkout-loading').text()).toBe('正在加载…');
    await answer('address_list', ADDRESSES);
    const select = view.find<HTMLSelectElement>('.checkout-address-select');
    expect(select.findAll('option').map((option) => option.text())).toEqual([
      'Na1 · 吉林 延吉 路a1',
      'Na2 · 吉林 延吉 路a2',
    ]);
    expect(select.element.value).toBe('a2');
    expect(placeDisabled(view)).toBe(true);

    await answer('buy_step1', quote(100, 'h-a2'));
    expect(view.find('.checkout-loading').exists()).toBe(false);
    expect(view.findAll('.checkout-line').map((line) => line.text())).toEqual(['泡菜 × 1¥10.00', '海苔 × 2¥40.00']);
    expect(summaryRows(view)).toEqual([
      ['商品金额', '¥95.00'],
      ['运费', '¥10.00'],
      ['优惠', '-¥5.00'],
      ['合计', '¥100.00'],
    ]);
    expect(heading(view)).toBe('确认订单');
    expect(view.find('.checkout-later').text()).toBe('稍后支付');
    expect(view.find('.checkout-place').text()).toBe('提交订单');

    await view.find('.checkout-place').trigger('click');
    expect(view.find('.checkout-place').text()).toBe('正在提交…');
    expect(sent('buy_step2')[0].params).toMatchObject({ ifcart: 1, cart_id: '7|1,9|2', address_id: 'a2' });
    await answer('buy_step2', { pay_sn: 'P1', pay_amount: '90' });
    expect(heading(view)).toBe('安全支付');
    expect(dialog(view).attributes('aria-label')).toBe('确认订单');
    expect(view.find('.checkout-qr-spinner').exists()).toBe(true);
    expect(view.find('.checkout-place').exists()).toBe(false);

    await answer('create', { qr_content: 'pay:P1' });
    expect(view.find('.checkout-qr img').attributes()).toMatchObject({
      src: 'data:image/png;base64,pay:P1',
      alt: '支付二维码',
    });
    expect(view.find('.checkout-pay-amount').text()).toBe('¥90.00');

    await click(view, '.checkout-pay-check');
    await answer('sync_paid_order', { changed: 0, reason: 'no_payment' });
    expect(view.find('.checkout-error').text()).toBe('暂未确认支付完成。');
    expect(view.emitted('completed')).toBeUndefined();

    await click(view, '.checkout-pay-check');
    expect(sent('sync_paid_order')[0].params).toEqual({ pay_sn: 'P1' });
    await answer('sync_paid_order', { changed: 0, reason: 'not_pending' });
    expect(view.find('.checkout-complete').text()).toContain('支付已确认');
    expect(view.find('.checkout-error').exists()).toBe(false);
    expect(view.find('.checkout-later').text()).toBe('关闭');
    expect(dialog(view).attributes('aria-label')).toBe('确认订单');
    expect(view.emitted('completed')).toHaveLength(1);
  });

  it('keeps Place off while a quote runs and while the quote shown is for another address', async () => {
    const view = mountDialog({ cart: lines });
    await answer('address_list', ADDRESSES);
    await answer('buy_step1', quote(100, 'h-a2', ''));
    expect(view.find('.checkout-discount').exists()).toBe(false);
    expect(placeDisabled(view)).toBe(false);

    await chooseAddress(view, 'a1');
    expect(view.find('.checkout-loading').exists()).toBe(true);
    expect(sent('buy_step1')[0].params).toMatchObject({ address_id: 'a1' });
    await answer('buy_step1', new Error('NETWORK'));
    expect(view.find('.checkout-error').text()).toBe('无法计算订单金额。');
    // The a2 quote still shows, but it is not for the chosen a1.
    expect(summaryRows(view).at(-1)).toEqual(['合计', '¥100.00']);
    expect(placeDisabled(view)).toBe(true);

    await chooseAddress(view, 'a2');
    await answer('buy_step1', quote(100, 'h-a2'));
    expect(placeDisabled(view)).toBe(false);
  });

  it('shows the address book only on request, and quotes quietly after it reports a change', async () => {
    const view = mountDialog({ cart: lines });
    await answer('address_list', { address_list: [] });
    expect(view.find('.checkout-error').text()).toBe('请先在“我的”中添加收货地址。');
    expect(view.find('.address-manager').exists()).toBe(false);
    expect(sent('buy_step1')).toHaveLength(0);

    await click(view, '.checkout-manage');
    expect(view.find('.address-manager.compact').exists()).toBe(true);
    await answer('address_list', { address_list: [address('a3')] });
    expect(view.find('.checkout-error').exists()).toBe(false);
    expect(sent('buy_step1')[0].params).toMatchObject({ address_id: 'a3' });
    // Quiet: the review and the open address book stay on show while the quote runs.
    expect(view.find('.checkout-loading').exists()).toBe(false);
    expect(view.find('.address-manager').isVisible()).toBe(true);
    expect(placeDisabled(view)).toBe(true);
    await answer('buy_step1', quote(50, 'h-a3'));
    expect(placeDisabled(view)).toBe(false);
  });

  it('opened with a pay serial goes straight to payment, loads no addresses, and checks despite a failed code', async () => {
    const view = mountDialog({ paySn: 'P9', amount: 88 });
    expect(heading(view)).toBe('安全支付');
    expect(view.find('.checkout-pay-amount').text()).toBe('¥88.00');
    expect(sent('create')[0].params).toEqual({ pay_sn: 'P9', locale: 'zh-Hans' });
    await answer('create', { qr_content: '' });
    expect(sent('address_list')).toHaveLength(0);
    expect(view.find('.checkout-error').text()).toBe('无法创建安全支付链接。');
    expect(view.find('.checkout-qr img').exists()).toBe(false);
    expect(view.find('.checkout-qr-spinner').exists()).toBe(false);

    await click(view, '.checkout-pay-check');
    expect(sent('sync_paid_order')[0].params).toEqual({ pay_sn: 'P9' });
    await answer('sync_paid_order', { changed: 1 });
    expect(view.emitted('completed')).toHaveLength(1);
  });

  it('sends close from the footer, the header and a press on the backdrop', async () => {
    const view = mountDialog({ paySn: 'P9', amount: 88 });
    await click(view, '.checkout-later');
    await click(view, '.dialog-header .icon-button');
    await view.find('.modal-backdrop').trigger('mousedown');
    await dialog(view).trigger('mousedown');
    expect(view.emitted('close')).toHaveLength(3);
  });
});

describe('each opening starts afresh', () => {
  it('a quote asked before closing never shows in the next opening', async () => {
    const view = mountDialog({ cart: lines });
    await answer('address_list', ADDRESSES);
    await view.setProps({ open: false });
    expect(view.find('.checkout-dialog').exists()).toBe(false);
    await view.setProps({ open: true });
    expect(view.find('.checkout-loading').exists()).toBe(true);

    await answer('buy_step1', quote(100, 'old'));
    await answer('address_list', ADDRESSES);
    expect(view.find('.checkout-summary').exists()).toBe(false);
    expect(sent('buy_step1')).toHaveLength(1);
    await answer('buy_step1', quote(60, 'new'));
    expect(summaryRows(view).at(-1)).toEqual(['合计', '¥60.00']);
  });

  it('a late confirmation neither completes nor moves the next opening', async () => {
    const view = mountDialog({ paySn: 'P1', amount: 10 });
    await answer('create', { qr_content: 'pay:P1' });
    await click(view, '.checkout-pay-check');
    await view.setProps({ open: false });
    await view.setProps({ paySn: 'P2', amount: 20, open: true });
    expect(view.find('.checkout-qr img').exists()).toBe(false);

    await answer('sync_paid_order', { changed: 1 });
    expect(view.emitted('completed')).toBeUndefined();
    expect(view.find('.checkout-payment').exists()).toBe(true);
    await answer('create', { qr_content: 'pay:P2' });
    expect(view.find('.checkout-qr img').attributes('src')).toBe('data:image/png;base64,pay:P2');
    expect(view.find('.checkout-pay-amount').text()).toBe('¥20.00');
  });
});
