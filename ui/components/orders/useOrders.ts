// The orders screen's state and rules: the status tabs (kept in the route's query), their
// counters from the member summary, the list with its paging, and the payment of a pending order.
// The screen's own; nothing here outlives it. A first page or next page asked for another tab,
// another member or another language never shows, however late it comes.
import { computed, onMounted, reactive, toRefs, watch, type Ref } from 'vue';
import { useRoute, useRouter, type LocationQueryValue } from 'vue-router';
import { fetchOrders, isPayable, orderCard, ORDERS_PAGE_SIZE, type MallOrder } from '@/api/orders';
import { fetchMemberSummary, type MemberSummary } from '@/api/profile';
import { useLoadMoreNearEnd } from '@/composables/useLoadMoreNearEnd';
import { usePagedList } from '@/composables/usePagedList';
import { useAuthStore } from '@/stores/auth';

/** How near the end of the screen's scroll the next page is asked for. */
export const ORDERS_LOAD_MORE_DISTANCE_PX = 300;

type PendingCounter = 'pendingPayment' | 'pendingShipment' | 'pendingReceipt' | 'pendingReview';

export interface OrderTab {
  /** Sent as `state_type` and kept in the query `state`; empty for all orders. */
  value: string;
  /** Catalog key of the label. */
  label: string;
  /** The summary's counter shown beside the label, if the tab has one. */
  counter: PendingCounter | null;
}

export const ORDER_TABS: readonly OrderTab[] = [
  { value: '', label: 'orders.tabs.all', counter: null },
  { value: '1', label: 'profile.pendingPayment', counter: 'pendingPayment' },
  { value: '2', label: 'profile.pendingShipment', counter: 'pendingShipment' },
  { value: '3', label: 'profile.pendingReceipt', counter: 'pendingReceipt' },
  { value: '5', label: 'profile.pendingReview', counter: 'pendingReview' },
  { value: '4', label: 'orders.tabs.completed', counter: null },
];

/** A tab as the row shows it: `count` is null when nothing shows beside the label. */
export interface ShownOrderTab extends OrderTab {
  count: number | null;
  active: boolean;
}

/** The status the route's query names: its text, the first of several, empty when absent. */
export function statusFromQuery(value: LocationQueryValue | LocationQueryValue[] | undefined): string {
  const first = Array.isArray(value) ? value[0] : value;
  return first ?? '';
}

/** The count beside a tab: only the four pending tabs have one, and only when it is not 0. */
export function tabCount(tab: OrderTab, summary: MemberSummary | null): number | null {
  if (!tab.counter || !summary) return null;
  const count = summary[tab.counter];
  return count === 0 ? null : count;
}

interface OrdersState {
  status: string;
  summary: MemberSummary | null;
  /** Catalog key shown in place of the list; empty when none. */
  error: string;
  paymentOpen: boolean;
  paySn: string;
  payAmount: number;
}

export interface OrdersOptions {
  locale: Ref<string>;
  /** The element whose scroll nears its end to ask for the next page. */
  pane?: Readonly<Ref<HTMLElement | null | undefined>>;
}

export function useOrders({ locale, pane }: OrdersOptions) {
  const route = useRoute();
  const router = useRouter();
  const auth = useAuthStore();
  const memberId = computed(() => (auth.isAuthenticated ? (auth.user?.id ?? '') : ''));

  const state = reactive<OrdersState>({
    status: statusFromQuery(route.query.state),
    summary: null,
    error: '',
    paymentOpen: false,
    paySn: '',
    payAmount: 0,
  });
  const list = usePagedList<MallOrder>({
    fetchPage: async (page) => {
      const answer = await fetchOrders({ ...query(), page });
      return { items: answer.orders, hasMore: answer.hasMore };
    },
    idOf: (order) => order.id,
  });

  function query() {
    return { locale: locale.value, pageSize: ORDERS_PAGE_SIZE, status: state.status };
  }

  /** The first page with the member's counters; either failing shows the list's error. */
  async function load(): Promise<void> {
    if (memberId.value === '') return;
    state.error = '';
    try {
      const answer = await list.reload(async () => {
        const [page, summary] = await Promise.all([fetchOrders({ ...query(), page: 1 }), fetchMemberSummary()]);
        return { items: page.orders, hasMore: page.hasMore, summary };
      });
      if (answer) state.summary = answer.summary;
    } catch {
      // What was loaded before stays in memory; the error takes the list's place.
      state.error = 'mall.ordersError';
    }
  }

  /** The next page; none while the error takes the list's place (its pages may be another tab's). */
  async function loadMore(): Promise<void> {
    if (state.error !== '') return;
    await list.loadMore();
  }

  function chooseTab(value: string): void {
    if (value === state.status) return;
    state.status = value;
    void router.replace({ query: value === '' ? {} : { state: value } });
    void load();
  }

  function pay(orderId: string): void {
    const order = list.items.value.find((listed) => listed.id === orderId);
    if (!order || !isPayable(order)) return;
    state.paySn = order.paySn;
    state.payAmount = order.amount;
    state.paymentOpen = true;
  }

  function closePayment(): void {
    state.paymentOpen = false;
  }

  /** The dialog reports the order paid: the list and the counters load anew. */
  function paymentCompleted(): void {
    state.paymentOpen = false;
    void load();
  }

  const tabs = computed<ShownOrderTab[]>(() =>
    ORDER_TABS.map((tab) => ({ ...tab, count: tabCount(tab, state.summary), active: tab.value === state.status })),
  );
  const cards = computed(() => list.items.value.map((order) => orderCard(order, locale.value)));

  // Signed out or another member: nothing of the last member stays, nothing asked for it shows.
  watch(memberId, () => {
    list.invalidate();
    list.items.value = [];
    list.hasMore.value = false;
    Object.assign(state, { summary: null, error: '', paymentOpen: false, paySn: '', payAmount: 0 });
    void load();
  });
  watch(locale, () => void load());
  onMounted(() => void load());
  if (pane) useLoadMoreNearEnd(pane, ORDERS_LOAD_MORE_DISTANCE_PX, loadMore);

  return {
    ...toRefs(state),
    orders: list.items,
    cards,
    tabs,
    page: list.page,
    hasMore: list.hasMore,
    loading: list.loading,
    loadingMore: list.loadingMore,
    load,
    loadMore,
    chooseTab,
    pay,
    closePayment,
    paymentCompleted,
  };
}
