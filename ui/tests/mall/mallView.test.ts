import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import MallView from '@/views/MallView.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { useAuthStore } from '@/stores/auth';
import { MALL_PRODUCT_HANDOFF_KEY } from '@/constants/storageKeys';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('qrcode', () => ({
  default: { toDataURL: (content: string) => Promise.resolve(`data:image/png;base64,${content}`) },
}));

type Query = Record<string, unknown>;
const product = (id: number, extra: Query = {}) => ({
  items_id: id,
  items_name: `商品${id}|상품${id}`,
  items_price: '10',
  items_storage: 5,
  ...extra,
});

let page: (query: Query) => { data: unknown; hasMore: boolean; pageTotal: number };
let details: Record<string, Query>;
/** The cart as the service holds it: store groups. */
let held: { cart_id: number; items_id: number; items_name: string; items_price: string; items_num: number }[];
/** The service's answers to the checkout's requests, by method. */
const checkoutAnswers: Record<string, unknown> = {
  buy_step1: { order_amount: '30', shipping_fee_total: '0' },
  buy_step2: { pay_sn: 'P1' },
  create: { qr_content: 'pay:P1' },
  sync_paid_order: { changed: 1 },
};
let wrapper: VueWrapper | null = null;
let pinia = createPinia();

const pageCalls = () => service.getPage.mock.calls.map((call) => call[2] ?? {});
const posts = (method: string) => service.post.mock.calls.filter((call) => call[1] === method).map((call) => call[2]);
const cardIds = (view: VueWrapper) => view.findAll('.product-card').map((card) => card.attributes('data-product-id'));
const text = (view: VueWrapper, selector: string) => view.find(selector).text();

function signIn(): void {
  useAuthStore().session = {
    token: 't',
    signedInAt: 0,
    user: { id: '10001', username: 'm', displayName: 'M', mobile: '', avatar: '' },
  };
}

async function mountMall(locale = 'zh-Hans') {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/mall');
  wrapper = mount(MallView, { global: { plugins: [pinia, router, createAppI18n(locale)] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function click(view: VueWrapper, selector: string) {
  await view.find(selector).trigger('click');
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  pinia = createPinia();
  setActivePinia(pinia);
  sessionStorage.clear();
  localStorage.clear();
  service.reset();
  page = (query) => ({
    data: { items_list: Number(query.curpage) === 1 ? [product(1), product(2, { items_storage: 0 })] : [] },
    hasMore: false,
    pageTotal: 1,
  });
  details = {};
  held = [];
  service.getPage.mockImplementation(async (_c, _m, query) => page(query ?? {}));
  service.get.mockImplementation(async (_c, method, query) => {
    if (method === 'tree') return { category_list: [{ gc_id: 4, gc_name: '食品|식품' }] };
    if (method === 'address_list')
      return {
        address_list: [{ address_id: 'a1', true_name: '金', area_info: '延吉', address: '路1', is_default: 1 }],
      };
    if (method === 'cart_list')
      return { cart_list: [{ store_name: '韩国馆', items: held.map((line) => ({ ...line })) }] };
    const id = String(query?.items_id);
    const info = details[id];
    if (!info) throw new Error('API_ERROR');
    return { items_info: info, store_info: { store_name: `店${id}` } };
  });
  service.post.mockImplementation(async (_c, method, params) => {
    const form = params as Query;
    if (method === 'cart_add') {
      held.push({
        cart_id: held.length + 1,
        items_id: Number(form.items_id),
        items_name: `商品${form.items_id}`,
        items_price: '10',
        items_num: Number(form.quantity),
      });
    }
    if (method === 'cart_edit_quantity') {
      const line = held.find((entry) => String(entry.cart_id) === String(form.cart_id));
      if (line) line.items_num = Number(form.quantity);
    }
    if (method === 'cart_del') held = held.filter((entry) => String(entry.cart_id) !== String(form.cart_id));
    return checkoutAnswers[method] ?? {};
  });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe('the catalog', () => {
  it('loads categories and the first page together and shows the first product in detail', async () => {
    details['1'] = product(1, { items_price: '1299.5', items_marketprice: '1500', mobile_body: '<p>好吃</p>' });
    const view = await mountMall();
    expect(service.get.mock.calls.map((call) => call[1])).toEqual(['tree', 'items_detail']);
    expect(pageCalls()).toEqual([
      { curpage: 1, limit: 24, keyword: '', gc_id: '', locale: 'zh-Hans', lang: 'zh-Hans' },
    ]);
    expect(view.findAll('.mall-categories button').map((chip) => chip.text())).toEqual(['全部', '食品']);
    expect(cardIds(view)).toEqual(['1', '2']);
    expect(view.find('.product-card.selected').attributes('data-product-id')).toBe('1');
    expect(text(view, '.mall-product-title')).toBe('商品1');
    expect(text(view, '.mall-product-price')).toBe('¥1,299.50');
    expect(text(view, '.mall-market-price')).toBe('¥1,500.00');
    expect(text(view, '.mall-product-store')).toBe('店1 · 库存 5 件');
    expect(text(view, '.mall-product-description')).toBe('好吃');
  });

  it('pages within 360 pixels of the end without repeats, and reloads 450 ms after typing', async () => {
    page = (query) => ({
      data: { items_list: [product(Number(query.curpage) * 10), product(10)] },
      hasMore: Number(query.curpage) < 2,
      pageTotal: 2,
    });
    details['10'] = product(10);
    const view = await mountMall();
    const pane = view.find('.mall-catalog-panel');
    Object.defineProperties(pane.element, {
      scrollHeight: { value: 2000, configurable: true },
      clientHeight: { value: 700, configurable: true },
    });
    (pane.element as HTMLElement).scrollTop = 940;
    await pane.trigger('scroll');
    expect(pageCalls()).toHaveLength(1);
    (pane.element as HTMLElement).scrollTop = 941;
    await pane.trigger('scroll');
    await flushPromises();
    expect(pageCalls()[1]).toMatchObject({ curpage: 2 });
    expect(cardIds(view)).toEqual(['10', '20']);
    expect(view.find('.load-more').exists()).toBe(false);

    await view.find('.search-field input').setValue('拉面');
    vi.advanceTimersByTime(449);
    expect(pageCalls()).toHaveLength(2);
    vi.advanceTimersByTime(1);
    await flushPromises();
    expect(pageCalls()[2]).toMatchObject({ curpage: 1, keyword: '拉面' });
  });

  it('shows the load error in place of the grid when the first detail fails, and retries', async () => {
    const view = await mountMall();
    expect(cardIds(view)).toEqual([]);
    expect(text(view, '.list-error p')).toBe('无法加载商品。');
    details['1'] = product(1);
    await click(view, '.list-error button');
    expect(cardIds(view)).toEqual(['1', '2']);
  });

  it('drops the detail of an earlier selection that answers late, and marks the detail busy meanwhile', async () => {
    details['1'] = product(1);
    details['2'] = product(2, { items_name: '慢的' });
    const view = await mountMall();
    let answer: (value: unknown) => void = () => undefined;
    service.get.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    await click(view, '[data-product-id="2"]');
    expect(view.find('.mall-detail').attributes('aria-busy')).toBe('true');
    expect(text(view, '.mall-product-title')).toBe('商品2');
    await click(view, '[data-product-id="1"]');
    expect(view.find('.mall-detail').attributes('aria-busy')).toBe('false');
    answer({ items_info: details['2'] });
    await flushPromises();
    expect(text(view, '.mall-product-title')).toBe('商品1');
  });

  it('puts the detail before the catalog in the document where the window shows it above, so Tab meets them in that order', async () => {
    details['1'] = product(1);
    const view = await mountMall();
    const order = () =>
      Array.from(view.find('.mall-catalog-layout').element.children, (pane) =>
        pane.classList.contains('mall-detail') ? 'detail' : 'catalog',
      );
    // happy-dom's own handle on the window's size, which its media queries follow.
    const viewport = (size: { width: number; height: number }) =>
      (window as unknown as { happyDOM: { setViewport(size: object): void } }).happyDOM.setViewport(size);
    const resize = async (width: number) => {
      viewport({ width, height: 860 });
      await vi.waitFor(() => expect(window.matchMedia('(max-width: 800px)').matches).toBe(width <= 800));
      await flushPromises();
    };
    try {
      expect(order()).toEqual(['catalog', 'detail']);
      await resize(800);
      expect(order()).toEqual(['detail', 'catalog']);
      expect(text(view, '.mall-detail .mall-product-title')).toBe('商品1');
      // The detail is drawn anew in its other place; a control of it that had the focus has it again.
      (view.find('.mall-detail .mall-quantity-plus').element as HTMLElement).focus();
      await resize(801);
      expect(order()).toEqual(['catalog', 'detail']);
      expect(document.activeElement).toBe(view.find('.mall-detail .mall-quantity-plus').element);
    } finally {
      viewport({ width: 1024, height: 768 });
    }
  });

  it('takes the handed-off product once, lists it first and shows it', async () => {
    sessionStorage.setItem(MALL_PRODUCT_HANDOFF_KEY, '77');
    details['1'] = product(1);
    details['77'] = product(77, { items_name: '人参|인삼' });
    const view = await mountMall('ko');
    expect(sessionStorage.getItem(MALL_PRODUCT_HANDOFF_KEY)).toBeNull();
    expect(cardIds(view)).toEqual(['77', '1', '2']);
    expect(text(view, '.mall-product-title')).toBe('인삼');
  });
});

describe('the cart', () => {
  it('asks a guest to sign in, keeps an item out of stock out, and adds with the chosen quantity', async () => {
    details['1'] = product(1);
    details['2'] = product(2, { items_storage: 0 });
    const view = await mountMall();
    await click(view, '.mall-quantity-minus');
    await click(view, '.mall-quantity-plus');
    await click(view, '.mall-quantity-plus');
    expect(text(view, '.mall-quantity-value')).toBe('3');
    await click(view, '.mall-add-button');
    expect(text(view, '.mall-notice')).toBe('请先登录后使用购物功能。');
    expect(posts('cart_add')).toEqual([]);

    await click(view, '[data-product-id="2"]');
    expect(text(view, '.mall-quantity-value')).toBe('1');
    expect(view.find('.mall-notice').exists()).toBe(false);
    expect(view.find('.mall-add-button').attributes('disabled')).toBeDefined();

    signIn();
    await flushPromises();
    await click(view, '[data-product-id="1"]');
    await click(view, '.mall-quantity-plus');
    await click(view, '.mall-add-button');
    expect(posts('cart_add')).toEqual([{ items_id: '1', quantity: 2 }]);
    expect(text(view, '.mall-notice')).toBe('已加入购物车。');
    expect(text(view, '.mall-cart-count')).toBe('2');
  });

  it('changes quantities, removes lines and totals them; a refused change keeps the line', async () => {
    held = [
      { cart_id: 1, items_id: 31, items_name: '辛拉面', items_price: '4.5', items_num: 2 },
      { cart_id: 2, items_id: 32, items_name: '海苔', items_price: '10', items_num: 3 },
    ];
    details['1'] = product(1);
    signIn();
    const view = await mountMall();
    expect(text(view, '.mall-cart-count')).toBe('5');
    await click(view, '.mall-tab-cart');
    expect(text(view, '.cart-total')).toBe('¥39.00');

    await click(view, '[data-cart-id="2"] .mall-quantity-plus');
    expect(posts('cart_edit_quantity').at(-1)).toEqual({ cart_id: '2', quantity: 4 });
    expect(text(view, '.cart-notice')).toBe('已更新商品数量。');
    expect(text(view, '.cart-total')).toBe('¥49.00');

    held[0].items_num = 1;
    await click(view, '.mall-tab-cart');
    await click(view, '[data-cart-id="1"] .mall-quantity-minus');
    expect(posts('cart_edit_quantity').at(-1)).toEqual({ cart_id: '1', quantity: 1 });
    expect(text(view, '.cart-notice')).toBe('已更新商品数量。');

    service.post.mockRejectedValueOnce(new Error('STOCK_LIMIT'));
    await click(view, '[data-cart-id="2"] .mall-quantity-plus');
    expect(text(view, '.cart-notice')).toBe('操作失败，请稍后重试。');
    expect(text(view, '[data-cart-id="2"] .mall-quantity-value')).toBe('4');

    await click(view, '[data-cart-id="1"] .cart-line-remove');
    expect(posts('cart_del')).toEqual([{ cart_id: '1' }]);
    expect(view.findAll('.cart-line').map((line) => line.attributes('data-cart-id'))).toEqual(['2']);
    expect(text(view, '.cart-total')).toBe('¥40.00');
    expect(text(view, '.mall-cart-count')).toBe('4');
    expect(text(view, '.cart-notice')).toBe('已从购物车删除。');
  });

  it('keeps the keyboard in the cart when the focused line goes, and on the catalog tab after continuing to shop', async () => {
    held = [
      { cart_id: 1, items_id: 31, items_name: '辛拉面', items_price: '4.5', items_num: 2 },
      { cart_id: 2, items_id: 32, items_name: '海苔', items_price: '10', items_num: 3 },
    ];
    details['1'] = product(1);
    signIn();
    const view = await mountMall();
    await click(view, '.mall-tab-cart');
    const focusAndClick = async (selector: string) => {
      (view.find(selector).element as HTMLElement).focus();
      await click(view, selector);
    };
    await focusAndClick('[data-cart-id="1"] .cart-line-remove');
    expect(view.findAll('.cart-line')).toHaveLength(1);
    expect(document.activeElement).toBe(view.find('[data-cart-id="2"] .mall-quantity-minus').element);

    await focusAndClick('[data-cart-id="2"] .cart-line-remove');
    expect(document.activeElement).toBe(view.find('.cart-continue').element);
    await focusAndClick('.cart-continue');
    expect(document.activeElement).toBe(view.find('.mall-tab-catalog').element);
  });

  it('empties the cart on sign-out and shows the sign-in card, and drops an answer that comes after', async () => {
    held = [{ cart_id: 1, items_id: 31, items_name: '辛拉面', items_price: '4.5', items_num: 2 }];
    details['1'] = product(1);
    signIn();
    const view = await mountMall();
    await click(view, '.mall-tab-cart');
    expect(view.findAll('.cart-line')).toHaveLength(1);

    let answer: (value: unknown) => void = () => undefined;
    service.get.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    await view.find('.channel-refresh-button').trigger('click');
    await useAuthStore().signOut();
    answer({ cart_list: [{ store_name: '', items: held }] });
    await flushPromises();
    expect(view.findAll('.cart-line')).toHaveLength(0);
    expect(view.find('.login-panel').exists()).toBe(true);
    expect(text(view, '.cart-empty p')).toBe('购物车还是空的。');
    expect(view.find('.mall-cart-count').exists()).toBe(false);

    await click(view, '.cart-continue');
    expect(view.find('.mall-tab-catalog').classes()).toContain('active');
  });

  it('shows the cart error on the cart tab only, with a retry that asks again', async () => {
    details['1'] = product(1);
    signIn();
    const view = await mountMall();
    service.get.mockRejectedValueOnce(new Error('API_ERROR'));
    await click(view, '.mall-tab-cart');
    expect(text(view, '.cart-area .list-error p')).toBe('无法加载购物车。');
    // The catalog tab keeps its grid: the cart's failure is the cart's.
    await click(view, '.mall-tab-catalog');
    expect(view.find('.list-error').exists()).toBe(false);
    expect(cardIds(view)).toEqual(['1', '2']);
    await click(view, '.mall-tab-cart');
    service.get.mockRejectedValueOnce(new Error('API_ERROR'));
    await click(view, '.channel-refresh-button');
    expect(text(view, '.cart-area .list-error p')).toBe('无法加载购物车。');
    held = [{ cart_id: 5, items_id: 9, items_name: '茶', items_price: '1', items_num: 1 }];
    await click(view, '.cart-area .list-error button');
    expect(view.findAll('.cart-line').map((line) => line.attributes('data-cart-id'))).toEqual(['5']);
  });
});

describe('buying', () => {
  /** Places the order shown in the open dialog and confirms its payment. */
  async function placeAndPay(view: VueWrapper) {
    expect(view.find('.checkout-place').attributes('disabled')).toBeUndefined();
    await click(view, '.checkout-place');
    expect(view.find('.checkout-qr img').exists()).toBe(true);
    await click(view, '.checkout-pay-check');
  }

  it('asks a guest to sign in before buying now, and buys the product on show directly', async () => {
    held = [{ cart_id: 1, items_id: 31, items_name: '辛拉面', items_price: '4.5', items_num: 2 }];
    details['1'] = product(1);
    details['2'] = product(2, { items_storage: 0 });
    const view = await mountMall();
    await click(view, '.mall-buy-button');
    expect(text(view, '.mall-notice')).toBe('请先登录后使用购物功能。');
    expect(view.find('.checkout-dialog').exists()).toBe(false);
    expect(service.get.mock.calls.some((call) => call[1] === 'address_list')).toBe(false);

    await click(view, '[data-product-id="2"]');
    expect(view.find('.mall-buy-button').attributes('disabled')).toBeDefined();

    signIn();
    await flushPromises();
    await click(view, '[data-product-id="1"]');
    await click(view, '.mall-quantity-plus');
    await click(view, '.mall-buy-button');
    expect(view.find('.checkout-dialog').exists()).toBe(true);
    expect(posts('buy_step1')).toEqual([{ ifcart: 0, cart_id: '1|2', address_id: 'a1' }]);
    expect(view.find('.checkout-line').text()).toBe('商品1 × 2¥20.00');

    await placeAndPay(view);
    expect(view.find('.checkout-dialog').exists()).toBe(false);
    // A direct purchase leaves the cart as it was.
    expect(text(view, '.mall-cart-count')).toBe('2');
    await click(view, '.mall-tab-cart');
    expect(view.findAll('.cart-line')).toHaveLength(1);
  });

  it('checks out a copy of the cart for its total and empties the cart on screen once paid', async () => {
    held = [
      { cart_id: 1, items_id: 31, items_name: '辛拉面', items_price: '4.5', items_num: 2 },
      { cart_id: 2, items_id: 32, items_name: '海苔', items_price: '10', items_num: 3 },
    ];
    details['1'] = product(1);
    signIn();
    const view = await mountMall();
    await click(view, '.mall-tab-cart');
    await click(view, '.cart-checkout');
    expect(posts('buy_step1')).toEqual([{ ifcart: 1, cart_id: '1|2,2|3', address_id: 'a1' }]);
    expect(view.findAll('.checkout-line')).toHaveLength(2);

    // Closing before paying keeps the cart; the dialog opens afresh next time.
    await click(view, '.checkout-later');
    expect(view.find('.checkout-dialog').exists()).toBe(false);
    expect(view.findAll('.cart-line')).toHaveLength(2);
    await click(view, '.cart-checkout');
    expect(posts('buy_step1')).toHaveLength(2);

    const cartReads = service.get.mock.calls.filter((call) => call[1] === 'cart_list').length;
    await placeAndPay(view);
    expect(posts('buy_step2')[0]).toMatchObject({ ifcart: 1, cart_id: '1|2,2|3', address_id: 'a1' });
    expect(view.find('.checkout-dialog').exists()).toBe(false);
    expect(view.findAll('.cart-line')).toHaveLength(0);
    expect(view.find('.cart-empty').exists()).toBe(true);
    expect(view.find('.mall-cart-count').exists()).toBe(false);
    expect(service.get.mock.calls.filter((call) => call[1] === 'cart_list')).toHaveLength(cartReads);
  });
});
