// The orders screen's rules without its view: tabs and the route's query, counters, paging, late
// answers, reloads and the payment of a pending order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { defineComponent, h, ref } from 'vue';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import { useOrders } from '@/components/orders/useOrders';
import { deferred, type Deferred } from '../support/deferred';
import { service } from '../support/serviceClient';
import { auth } from './fakeAuth';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/stores/auth', () => import('./fakeAuth').then((fake) => ({ useAuthStore: () => fake.auth })));

type Orders = ReturnType<typeof useOrders>;
interface PageAsked {
  query: Record<string, unknown>;
  answer: Deferred<unknown>;
}
interface SummaryAsked {
  answer: Deferred<unknown>;
}

const order = (id: number | string, extra: Record<string, unknown> = {}) => ({
  order_id: id,
  order_sn: `SN${id}`,
  order_state: 20,
  state_desc: '待发货',
  order_amount: '12.5',
  store_name: '延边小铺',
  add_time: '2026-12-01',
  ...extra,
});
const page = (ids: (number | string)[], hasMore = false) => ({
  data: { order_group_list: ids.map((id) => order(id)) },
  hasMore,
  pageTotal: 1,
});
const range = (from: number, count: number) => Array.from({ length: count }, (_, index) => from + index);
const summaryOf = (counts: Record<string, unknown> = {}) => ({ member_info: counts });

let pages: PageAsked[];
let summaries: SummaryAsked[];
let wrapper: VueWrapper | null;
/** The rules of the mounted screen. */
let rules: Orders;
const locale = ref('zh-Hans');

/** Every request waits for the test to answer it. */
function holdRequests(): void {
  service.getPage.mockImplementation((_controller, _method, query = {}) => {
    const answer = deferred<unknown>();
    pages.push({ query, answer });
    return answer.promise;
  });
  service.get.mockImplementation(() => {
    const answer = deferred<unknown>();
    summaries.push({ answer });
    return answer.promise;
  });
}

/** Answers the newest first page (and the summary asked with it). */
async function answerFirst(body: unknown, counts: Record<string, unknown> = {}): Promise<void> {
  pages.at(-1)!.answer.resolve(body);
  summaries.at(-1)!.answer.resolve(summaryOf(counts));
  await flushPromises();
}

async function mountRules(query = '') {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/profile', component: { render: () => null } },
      {
        path: '/orders',
        component: defineComponent({
          setup() {
            const pane = ref<HTMLElement | null>(null);
            rules = useOrders({ locale, pane });
            return () => h('div', { ref: pane, class: 'pane' });
          },
        }),
      },
    ],
  });
  await router.push('/profile');
  await router.push(`/orders${query}`);
  wrapper = mount(RouterView, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  return router;
}

const shownIds = () => rules.orders.value.map((entry) => entry.id);
const stateTypes = () => pages.map((asked) => asked.query.state_type);

beforeEach(() => {
  service.reset();
  pages = [];
  summaries = [];
  wrapper = null;
  locale.value = 'zh-Hans';
  Object.assign(auth, { initialized: true, isAuthenticated: true, user: { id: '7', displayName: '金', avatar: '' } });
  holdRequests();
});

afterEach(() => {
  wrapper?.unmount();
});

describe('tabs and the route query', () => {
  it.each([
    { query: '', status: '', active: 'orders.tabs.all', sent: undefined },
    { query: '?state=3', status: '3', active: 'profile.pendingReceipt', sent: '3' },
    { query: '?state=5&state=1', status: '5', active: 'profile.pendingReview', sent: '5' },
  ])('opening with "$query" selects $active and sends state_type $sent', async ({ query, status, active, sent }) => {
    await mountRules(query);
    expect(rules.status.value).toBe(status);
    expect(rules.tabs.value.filter((tab) => tab.active).map((tab) => tab.label)).toEqual([active]);
    expect(pages.map((asked) => asked.query)).toEqual([
      { curpage: 1, page: 20, limit: 20, skip_sync: 1, ...(sent ? { state_type: sent } : {}) },
    ]);
    expect(summaries).toHaveLength(1);
  });

  it('lists the six tabs in order', async () => {
    await mountRules();
    expect(rules.tabs.value.map((tab) => [tab.value, tab.label])).toEqual([
      ['', 'orders.tabs.all'],
      ['1', 'profile.pendingPayment'],
      ['2', 'profile.pendingShipment'],
      ['3', 'profile.pendingReceipt'],
      ['5', 'profile.pendingReview'],
      ['4', 'orders.tabs.completed'],
    ]);
  });

  it('replaces the query without a history entry, removes it for all orders, and reloads with the summary', async () => {
    const router = await mountRules('?state=3');
    await answerFirst(page([1]));

    rules.chooseTab('1');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/orders?state=1');
    rules.chooseTab('');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/orders');
    expect(stateTypes()).toEqual(['3', '1', undefined]);
    expect(summaries).toHaveLength(3);

    rules.chooseTab('');
    await flushPromises();
    expect(pages).toHaveLength(3);

    router.back();
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/profile');
  });
});

describe('counters', () => {
  it('show on the four pending tabs only, and only when not 0', async () => {
    await mountRules();
    expect(rules.tabs.value.map((tab) => tab.count)).toEqual([null, null, null, null, null, null]);
    await answerFirst(page([1]), {
      order_nopay_count: '2',
      order_noship_count: 0,
      order_noreceipt_count: '1,024',
      order_noeval_count: '',
    });
    expect(rules.tabs.value.map((tab) => tab.count)).toEqual([null, 2, null, 1024, null, null]);
  });
});

describe('the first page', () => {
  it.each([
    { name: 'the page fails', failPage: true },
    { name: 'the summary fails', failPage: false },
  ])('shows the error when $name, keeping what was loaded before', async ({ failPage }) => {
    await mountRules();
    await answerFirst(page([1, 2], true), { order_nopay_count: 3 });

    void rules.load();
    expect([rules.loading.value, rules.error.value]).toEqual([true, '']);
    if (failPage) {
      pages.at(-1)!.answer.reject(new Error('API_ERROR'));
      summaries.at(-1)!.answer.resolve(summaryOf({ order_nopay_count: 9 }));
    } else {
      pages.at(-1)!.answer.resolve(page([5]));
      summaries.at(-1)!.answer.reject(new Error('API_ERROR'));
    }
    await flushPromises();
    expect([rules.error.value, rules.loading.value, shownIds(), rules.tabs.value[1].count]).toEqual([
      'mall.ordersError',
      false,
      ['1', '2'],
      3,
    ]);

    void rules.loadMore();
    expect(pages).toHaveLength(2);
    void rules.load();
    expect(rules.error.value).toBe('');
  });

  it('asks for nothing while nobody is signed in, and loads once someone signs in', async () => {
    Object.assign(auth, { isAuthenticated: false, user: null });
    await mountRules();
    expect([pages.length, summaries.length]).toEqual([0, 0]);
    Object.assign(auth, { isAuthenticated: true, user: { id: '7', displayName: '金', avatar: '' } });
    await flushPromises();
    expect([pages.length, summaries.length]).toEqual([1, 1]);
  });
});

describe('paging', () => {
  it('offers a next page after a full page the service calls the last, and an empty next page ends it', async () => {
    await mountRules('?state=2');
    await answerFirst(page(range(1, 20), false));
    expect(rules.hasMore.value).toBe(true);

    void rules.loadMore();
    void rules.loadMore();
    expect(pages.map((asked) => [asked.query.curpage, asked.query.state_type])).toEqual([
      [1, '2'],
      [2, '2'],
    ]);
    pages[1].answer.resolve(page([]));
    await flushPromises();
    expect([rules.hasMore.value, rules.page.value, shownIds().length]).toEqual([false, 2, 20]);

    void rules.loadMore();
    expect(pages).toHaveLength(2);
  });

  it('lists an order repeated on the next page once', async () => {
    await mountRules();
    await answerFirst(page([1, 2], true));
    void rules.loadMore();
    pages[1].answer.resolve(page([2, 3, 3], false));
    await flushPromises();
    expect(shownIds()).toEqual(['1', '2', '3']);
  });

  it.each([
    { name: 'within 300 px of the end', scrollTop: 501, asks: 2 },
    { name: 'exactly 300 px from the end', scrollTop: 500, asks: 1 },
  ])('asks for the next page when the pane is scrolled $name', async ({ scrollTop, asks }) => {
    await mountRules();
    await answerFirst(page([1], true));
    const pane = wrapper!.find('.pane').element as HTMLElement;
    Object.defineProperties(pane, {
      scrollHeight: { value: 1000, configurable: true },
      clientHeight: { value: 200, configurable: true },
      scrollTop: { value: scrollTop, configurable: true },
    });
    pane.dispatchEvent(new Event('scroll'));
    expect(pages).toHaveLength(asks);
  });
});

describe('late answers never show', () => {
  it('drops a first page and a next page of the tab left', async () => {
    await mountRules();
    await answerFirst(page([1], true));
    void rules.loadMore();
    rules.chooseTab('1');
    rules.chooseTab('3');
    await flushPromises();
    expect(stateTypes()).toEqual([undefined, undefined, '1', '3']);

    await answerFirst(page([30]), { order_noreceipt_count: 4 });
    pages[1].answer.resolve(page([2]));
    pages[2].answer.resolve(page([10]));
    summaries[1].answer.resolve(summaryOf({ order_noreceipt_count: 99 }));
    await flushPromises();
    expect([shownIds(), rules.tabs.value[3].count, rules.loading.value, rules.loadingMore.value]).toEqual([
      ['30'],
      4,
      false,
      false,
    ]);
  });

  it('drops a first page and a next page asked for another member, and clears on sign-out', async () => {
    await mountRules();
    await answerFirst(page([1], true));
    void rules.loadMore();
    auth.user = { id: '8', displayName: '李', avatar: '' };
    await flushPromises();
    expect([shownIds(), rules.hasMore.value]).toEqual([[], false]);

    const eighthFirst = pages[2];
    auth.user = { id: '9', displayName: '朴', avatar: '' };
    await flushPromises();
    await answerFirst(page([90]));
    pages[1].answer.resolve(page([2]));
    eighthFirst.answer.resolve(page([80]));
    summaries.forEach((asked) => asked.answer.resolve(summaryOf()));
    await flushPromises();
    expect(shownIds()).toEqual(['90']);

    void rules.load();
    Object.assign(auth, { isAuthenticated: false, user: null });
    await flushPromises();
    pages.at(-1)!.answer.resolve(page([91]));
    summaries.at(-1)!.answer.resolve(summaryOf({ order_nopay_count: 1 }));
    await flushPromises();
    expect([shownIds(), rules.summary.value, rules.loading.value]).toEqual([[], null, false]);
  });

  it('reloads in the new language, dropping the page asked in the old one', async () => {
    await mountRules();
    locale.value = 'ko';
    await flushPromises();
    await answerFirst(page([2]));
    pages[0].answer.resolve(page([1]));
    await flushPromises();
    expect(shownIds()).toEqual(['2']);
    expect(rules.cards.value[0].priceText).toBe('CN¥12.50');
  });
});

describe('paying a pending order', () => {
  it('opens the payment for a payable order only, and reloads when it completes', async () => {
    await mountRules();
    await answerFirst({
      data: {
        order_group_list: [
          { pay_sn: 'G1', order_list: [order(1, { order_state: 10, order_amount: '88.8' })] },
          order(2, { order_state: 10 }),
          order(3, { pay_sn: 'P3' }),
        ],
      },
      hasMore: false,
    });
    expect(rules.cards.value.map((card) => card.payable)).toEqual([true, false, false]);

    rules.pay('2');
    rules.pay('3');
    expect(rules.paymentOpen.value).toBe(false);
    rules.pay('1');
    expect([rules.paymentOpen.value, rules.paySn.value, rules.payAmount.value]).toEqual([true, 'G1', 88.8]);

    rules.closePayment();
    expect([rules.paymentOpen.value, pages.length]).toEqual([false, 1]);
    rules.pay('1');
    rules.paymentCompleted();
    expect([rules.paymentOpen.value, pages.length, summaries.length]).toEqual([false, 2, 2]);
  });
});
