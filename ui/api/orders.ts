// The member's mall orders (member_order/order_list) and the display records they yield: one
// `MallOrder` per order, groups of orders paid together flattened into one list.
import { apiGetPage } from '@/api/ServiceClient';
import {
  asServiceRecord,
  firstOf,
  firstText,
  isServiceRecord,
  parseNumber,
  recordList,
  type ServiceRecord,
} from '@/api/serviceValues';
import { shopNameForLocale, textForLocale } from '@/i18n/displayText';
import { formatPrice } from '@/i18n/formatting';

export const ORDERS_PAGE_SIZE = 20;

/** The service's `order_state` of an order that still awaits payment. */
export const AWAITING_PAYMENT = 10;

export interface OrderGoodsLine {
  title: string;
  /** Empty when the line has no picture. */
  image: string;
  quantity: number;
}

export interface MallOrder {
  id: string;
  /** The order number shown to the member. */
  orderSn: string;
  /** The service's own words for the state. */
  state: string;
  stateCode: number;
  /** Yuan. */
  amount: number;
  storeName: string;
  /** A time the service has already written out. */
  createdAt: string;
  /** The serial the payment is asked for with; the group's when the order has none. */
  paySn: string;
  items: OrderGoodsLine[];
}

export interface OrdersPage {
  orders: MallOrder[];
  hasMore: boolean;
}

export interface OrdersQuery {
  locale: string;
  page: number;
  pageSize: number;
  /** The status tab's value; empty for all orders. */
  status: string;
}

/** A field that holds a list: an array, or an object keyed by id. */
function isListField(value: unknown): boolean {
  return Array.isArray(value) || isServiceRecord(value);
}

export function orderGoodsLineFromRecord(record: ServiceRecord, locale: string): OrderGoodsLine {
  return {
    title: textForLocale(firstOf(record, 'items_name', 'goods_name'), locale),
    image: firstText(record, 'items_image_url', 'goods_image_url'),
    quantity: parseNumber(firstOf(record, 'items_num', 'goods_num')) || 1,
  };
}

/** One order record; `groupPaySn` is the pay serial of the group it came in, if any. */
export function mallOrderFromRecord(value: unknown, locale: string, groupPaySn = ''): MallOrder {
  const record = asServiceRecord(value);
  const lines = [record.extend_order_goods, record.goods_list].find(isListField);
  return {
    id: firstText(record, 'order_id'),
    orderSn: firstText(record, 'order_sn'),
    state: textForLocale(firstOf(record, 'state_desc', 'order_state_text', 'state_type'), locale),
    stateCode: parseNumber(record.order_state),
    amount: parseNumber(record.order_amount),
    storeName: shopNameForLocale(record.store_name, locale),
    createdAt: textForLocale(firstOf(record, 'add_time', 'order_add_time'), locale),
    paySn: firstText(record, 'pay_sn') || groupPaySn,
    items: recordList(lines).map((line) => orderGoodsLineFromRecord(line, locale)),
  };
}

/**
 * The orders of an `order_group_list`, in order: a group with an `order_list` gives each of its
 * orders (its `pay_sn` their fallback), any other entry is an order itself.
 */
export function ordersFromGroups(groups: unknown, locale: string): MallOrder[] {
  return recordList(groups).flatMap((entry) => {
    if (!isListField(entry.order_list)) return [mallOrderFromRecord(entry, locale)];
    const groupPaySn = firstText(entry, 'pay_sn');
    return recordList(entry.order_list).map((order) => mallOrderFromRecord(order, locale, groupPaySn));
  });
}

/** What an order's card shows, in the screen's words. */
export interface OrderCard {
  id: string;
  storeName: string;
  /** The time and the order number: "createdAt · orderSn". */
  timeLine: string;
  state: string;
  items: OrderGoodsLine[];
  priceText: string;
  /** The pay-now button shows. */
  payable: boolean;
}

/** Whether the card offers to pay: the order awaits payment and has a serial to pay it with. */
export function isPayable(order: Pick<MallOrder, 'stateCode' | 'paySn'>): boolean {
  return order.stateCode === AWAITING_PAYMENT && order.paySn !== '';
}

/** The card's small line under the store: the time and the order number. */
export function orderTimeLine(order: Pick<MallOrder, 'createdAt' | 'orderSn'>): string {
  return `${order.createdAt} · ${order.orderSn}`;
}

export function orderCard(order: MallOrder, locale: string): OrderCard {
  return {
    id: order.id,
    storeName: order.storeName,
    timeLine: orderTimeLine(order),
    state: order.state,
    items: order.items,
    priceText: formatPrice(order.amount, locale, 2),
    payable: isPayable(order),
  };
}

/**
 * One page of the member's orders. There is more when the service says so, and also whenever the
 * page came full: the service's flag is not to be trusted on a full page.
 */
export async function fetchOrders({ locale, page, pageSize, status }: OrdersQuery): Promise<OrdersPage> {
  // `page` is the page size here, as the service reads it; all orders send no state at all.
  const query = { curpage: page, page: pageSize, limit: pageSize, skip_sync: 1 };
  const answer = await apiGetPage(
    'member_order',
    'order_list',
    status === '' ? query : { ...query, state_type: status },
  );
  const orders = ordersFromGroups(asServiceRecord(answer.data).order_group_list, locale);
  return { orders, hasMore: answer.hasMore || orders.length >= pageSize };
}
