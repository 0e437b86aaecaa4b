// The orders screen as the member sees it: the tabs and the route, the cards with pay-now and the
// checkout dialog bound to them, the list's states, and the header kept above the sign-in panel.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { defineComponent, h } from 'vue';
import { createMemoryHistory } from 'vue-router';
import OrdersView from '@/views/OrdersView.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { service } from '../support/serviceClient';
import { auth } from './fakeAuth';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/stores/auth', () => import('./fakeAuth').then((fake) => ({ useAuthStore: () => fake.auth })));
vi.mock('@/components/auth/LoginPanel.vue', () => ({
  default: { name: 'LoginPanel', render: () => h('form', { class: 'login-panel' }) },
}));
// The dialog has its own tests; here only what the screen hands it and what it does on its events.
vi.mock('@/components/checkout/CheckoutDialog.vue', () => ({
  default: defineComponent({
    name: 'CheckoutDialog',
    props: { cart: Array, paySn: String, amount: Number, direct: Boolean, open: Boolean },
    emits: ['close', 'completed'],
    render: () => h('div', { class: 'checkout-stub' }),
  }),
}));

const order = (id: number, extra: Record<string, unknown> = {}) => ({
  order_id: id,
  order_sn: `SN${id}`,
  order_state: 20,
  state_desc: '待发货',
  order_amount: '12.5',
  store_name: '延边小铺',
  add_time: '2026-12-01 10:00',
  extend_order_goods: [{ goods_name: `商品${id}`, goods_num: 2, goods_image_url: '' }],
  ...extra,
});
const pageOf = (groups: unknown[], hasMore = false) => ({ data: { order_group_list: groups }, hasMore, pageTotal: 1 });

/** What the service answers next for a first or next page; the summary answers with `counts`. */
let pages: unknown[];
let counts: Record<string, unknown>;
let wrapper: VueWrapper | null;

async function openOrders(path = '/orders') {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/profile');
  await router.push(path);
  wrapper = mount(OrdersView, { global: { plugins: [router, createAppI18n('zh-Hans')] }, attachTo: document.body });
  await flushPromises();
  return { view: wrapper, router };
}

const pageCalls = () => service.getPage.mock.calls.map((call) => call[2] as Record<string, unknown>);
const cardIds = (view: VueWrapper) => view.findAll('.order-card').map((card) => card.attributes('data-order-id'));
const dialog = (view: VueWrapper) => view.findComponent({ name: 'CheckoutDialog' });

beforeEach(() => {
  service.reset();
  wrapper = null;
  counts = {};
  pages = [pageOf([order(1)])];
  Object.assign(auth, { initialized: true, isAuthenticated: true, user: { id: '7', displayName: '金', avatar: '' } });
  service.getPage.mockImplementation(async () => {
    const next = pages.shift();
    if (next instanceof Error) throw next;
    return next ?? pageOf([]);
  });
  service.get.mockImplementation(async () => ({ member_info: counts }));
});

afterEach(() => {
  wrapper?.unmount();
});

describe('the status tabs', () => {
  it('start from the query, show non-zero counters, and replace the query without a history entry', async () => {
    counts = { order_nopay_count: '3', order_noreceipt_count: '0' };
    const { view, router } = await openOrders('/orders?state=3');
    const tabs = view.findAll('.orders-tab');
    expect(tabs.map((tab) => tab.text())).toEqual(['全部', '待付款3', '待发货', '待收货', '待评价', '已完成']);
    expect(view.find('.orders-tab.active').text()).toBe('待收货');
    expect(view.find('nav.orders-tabs').attributes('aria-label')).toBe('订单状态');

    await tabs[5].trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/orders?state=4');
    expect(view.find('.orders-tab.active').text()).toBe('已完成');
    await tabs[0].trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/orders');
    expect(pageCalls().map((query) => query.state_type)).toEqual(['3', '4', undefined]);

    // Both tab changes replaced the screen's entry: one step back leaves the orders.
    router.back();
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/profile'));
  });
});

describe('the list', () => {
  it('shows the card, and a failed load as the error whose retry and the refresh load again', async () => {
    pages = [new Error('down'), pageOf([order(4, { pay_sn: 'P4' })], true), pageOf([order(5)])];
    const { view } = await openOrders();
    expect(view.find('.orders-error').text()).toContain('无法加载订单。');
    expect(view.find('.order-card').exists()).toBe(false);

    await view.find('.orders-error button').trigger('click');
    await flushPromises();
    expect(view.find('.orders-error').exists()).toBe(false);
    const card = view.find('.order-card');
    expect(card.text()).toContain('延边小铺');
    expect(card.text()).toContain('2026-12-01 10:00 · SN4');
    expect(card.text()).toContain('商品4');
    expect(card.find('.order-goods-quantity').text()).toBe('× 2');
    expect(card.find('.order-amount').text()).toMatch(/12\.50/);
    expect(card.find('.order-pay-now').exists()).toBe(false);

    await view.find('.load-more').trigger('click');
    await flushPromises();
    expect(cardIds(view)).toEqual(['4', '5']);
    expect(view.find('.load-more').exists()).toBe(false);

    await view.find('.orders-refresh').trigger('click');
    await flushPromises();
    expect(view.find('.empty-state').text()).toBe('暂无订单。');
    expect(pageCalls().map((query) => query.curpage)).toEqual([1, 1, 2, 1]);
  });

  it('asks for the next page when the screen itself is scrolled near its end', async () => {
    pages = [pageOf([order(1)], true), pageOf([order(2)])];
    const { view } = await openOrders();
    // The test window lays nothing out: every scroll is at the end.
    view.find('section.orders-view').element.dispatchEvent(new Event('scroll'));
    await flushPromises();
    expect(cardIds(view)).toEqual(['1', '2']);
  });
});

describe('pay-now', () => {
  it('opens the dialog with the pay serial and amount only; completed closes it and reloads, close only closes', async () => {
    pages = [
      pageOf([{ pay_sn: 'G9', order_list: [order(9, { order_state: 10, order_amount: '88.8' })] }, order(2)]),
      pageOf([order(9, { order_state: 20 })]),
    ];
    const { view } = await openOrders();
    expect(view.findAll('.order-pay-now')).toHaveLength(1);
    expect(dialog(view).props('open')).toBe(false);

    await view.find('.order-pay-now').trigger('click');
    expect(dialog(view).props()).toMatchObject({ open: true, paySn: 'G9', amount: 88.8 });
    // An unpaid order is paid as it stands: no lines, not a direct purchase.
    expect(dialog(view).props('cart')).toBeUndefined();
    expect(dialog(view).props('direct')).toBe(false);

    dialog(view).vm.$emit('completed');
    await flushPromises();
    expect(dialog(view).props('open')).toBe(false);
    expect(pageCalls()).toHaveLength(2);
    expect(view.find('.order-pay-now').exists()).toBe(false);

    pages = [pageOf([order(3, { order_state: 10, pay_sn: 'P3' })])];
    await view.find('.orders-refresh').trigger('click');
    await flushPromises();
    await view.find('.order-pay-now').trigger('click');
    dialog(view).vm.$emit('close');
    await flushPromises();
    expect(dialog(view).props('open')).toBe(false);
    expect(pageCalls()).toHaveLength(3);
  });
});

describe('signed out', () => {
  it('shows neither the panel nor an empty list before the stored session is looked up', async () => {
    Object.assign(auth, { initialized: false, isAuthenticated: false, user: null });
    const { view } = await openOrders();
    expect(view.find('.orders-loading').text()).toBe('正在加载…');
    expect(view.find('.empty-state').exists()).toBe(false);
    expect(view.find('.login-panel').exists()).toBe(false);
  });

  it('keeps the header with its way back and shows the sign-in panel under it, asking for nothing', async () => {
    Object.assign(auth, { isAuthenticated: false, user: null });
    const { view } = await openOrders('/orders?state=1');
    expect(view.find('.orders-back').attributes('href')).toContain('/profile');
    expect(view.find('.page-header h1').text()).toBe('我的订单');
    expect(view.find('.page-header + .sign-in-required .login-panel').exists()).toBe(true);
    expect(view.find('.orders-tabs').exists()).toBe(false);
    expect(service.getPage).not.toHaveBeenCalled();
  });
});
