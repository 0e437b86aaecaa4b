import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchOrders, mallOrderFromRecord, orderCard, ordersFromGroups, type MallOrder } from '@/api/orders';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => {
  service.reset();
});

const order = (id: number, extra: Record<string, unknown> = {}) => ({
  order_id: id,
  order_sn: `SN${id}`,
  order_state: '20',
  state_desc: '待发货',
  order_amount: '30.00',
  store_name: '延边小铺',
  add_time: '2026-12-01 10:00',
  ...extra,
});

const ids = (orders: MallOrder[]) => orders.map((entry) => entry.id);

describe('one order', () => {
  it.each([
    {
      name: 'the main fields, goods from extend_order_goods',
      record: order(7, {
        pay_sn: 'P7',
        order_state: '10',
        order_amount: '1,280.5',
        extend_order_goods: [
          { items_name: '<b>人参</b>&amp;茶', items_image_url: 'https://img/1.jpg', items_num: '2' },
          { goods_name: '大米', goods_image_url: 'https://img/2.jpg', goods_num: 3 },
        ],
        goods_list: [{ goods_name: 'not these' }],
      }),
      expected: {
        id: '7',
        orderSn: 'SN7',
        state: '待发货',
        stateCode: 10,
        amount: 1280.5,
        storeName: '延边小铺',
        createdAt: '2026-12-01 10:00',
        paySn: 'P7',
        items: [
          { title: '人参 &茶', image: 'https://img/1.jpg', quantity: 2 },
          { title: '大米', image: 'https://img/2.jpg', quantity: 3 },
        ],
      },
    },
    {
      name: 'alternative names, goods from goods_list keyed by id, a line without a count is one',
      record: {
        order_id: '8',
        order_sn: 'SN8',
        order_state_text: '已完成',
        order_add_time: '2026-11-30',
        order_amount: 0,
        store_name: '小店',
        extend_order_goods: 'none',
        goods_list: { 31: { goods_name: '海苔', items_num: 'x' }, 32: { items_name: '泡菜', goods_num: 0 } },
      },
      expected: {
        id: '8',
        orderSn: 'SN8',
        state: '已完成',
        stateCode: 0,
        amount: 0,
        storeName: '',
        createdAt: '2026-11-30',
        paySn: '',
        items: [
          { title: '海苔', image: '', quantity: 1 },
          { title: '泡菜', image: '', quantity: 1 },
        ],
      },
    },
    {
      name: 'the state from state_type when nothing else names it; an empty goods list stands',
      record: order(9, {
        state_desc: '',
        order_state_text: null,
        state_type: 'state_pay',
        extend_order_goods: [],
        goods_list: [{ goods_name: '米' }],
      }),
      expected: expect.objectContaining({ state: 'state_pay', items: [] }),
    },
  ])('$name', ({ record, expected }) => {
    expect(mallOrderFromRecord(record, 'zh-Hans')).toEqual(expected);
  });

  it('reads service texts for the locale: Korean stays in Korean, goes in Chinese', () => {
    const record = order(1, {
      state_desc: '배송 대기 待发货',
      store_name: '연길 상점',
      extend_order_goods: [{ items_name: '김 海苔' }],
    });
    expect(mallOrderFromRecord(record, 'ko')).toMatchObject({
      state: '배송 대기 待发货',
      storeName: '연길 상점',
      items: [{ title: '김 海苔' }],
    });
    expect(mallOrderFromRecord(record, 'zh-Hans')).toMatchObject({
      state: '待发货',
      storeName: '',
      items: [{ title: '海苔' }],
    });
  });
});

describe('groups', () => {
  it('flattens groups in order, the group pay serial only where an order has none', () => {
    const orders = ordersFromGroups(
      [
        { pay_sn: 'G1', order_list: [order(1), order(2, { pay_sn: 'OWN2' })] },
        order(3, { pay_sn: 'P3' }),
        { pay_sn: 'G4', order_list: { 4: order(4), 5: order(5, { pay_sn: '' }) } },
        { pay_sn: 'G6', order_list: [] },
        order(6),
        'not a record',
      ],
      'zh-Hans',
    );
    expect(orders.map((entry) => [entry.id, entry.paySn])).toEqual([
      ['1', 'G1'],
      ['2', 'OWN2'],
      ['3', 'P3'],
      ['4', 'G4'],
      ['5', 'G4'],
      ['6', ''],
    ]);
  });

  it('reads a group list keyed by id, and a missing one as no orders', () => {
    expect(ids(ordersFromGroups({ a: order(1), b: { order_list: [order(2)] } }, 'ko'))).toEqual(['1', '2']);
    expect(ordersFromGroups(undefined, 'ko')).toEqual([]);
  });
});

describe('the card', () => {
  it.each([
    { name: 'awaiting payment with a serial', stateCode: 10, paySn: 'P1', payable: true },
    { name: 'awaiting payment without a serial', stateCode: 10, paySn: '', payable: false },
    { name: 'paid, with a serial', stateCode: 20, paySn: 'P1', payable: false },
  ])('pay-now: $name', ({ stateCode, paySn, payable }) => {
    const mapped = mallOrderFromRecord(order(1, { order_state: stateCode, pay_sn: paySn }), 'zh-Hans');
    expect(orderCard(mapped, 'zh-Hans').payable).toBe(payable);
  });

  it('shows the store, time · serial, state, goods and the price in the locale', () => {
    const mapped = mallOrderFromRecord(
      order(5, { order_amount: '1280.456', extend_order_goods: [{ items_name: '米', items_num: 2 }] }),
      'ko',
    );
    expect(orderCard(mapped, 'ko')).toEqual({
      id: '5',
      storeName: '延边小铺',
      timeLine: '2026-12-01 10:00 · SN5',
      state: '待发货',
      items: [{ title: '米', image: '', quantity: 2 }],
      priceText: 'CN¥1,280.46',
      payable: false,
    });
    expect(orderCard(mapped, 'zh-Hans').priceText).toBe('¥1,280.46');
  });
});

describe('fetchOrders', () => {
  const page = (count: number, hasMore: boolean) => ({
    data: { order_group_list: Array.from({ length: count }, (_, index) => order(index + 1)) },
    hasMore,
    pageTotal: 0,
  });

  it('asks with the page size as `page` and `limit`, skipping the sync, and without a state for all', async () => {
    service.getPage.mockResolvedValue(page(1, false));
    await fetchOrders({ locale: 'zh-Hans', page: 3, pageSize: 20, status: '' });
    await fetchOrders({ locale: 'zh-Hans', page: 1, pageSize: 20, status: '5' });
    expect(service.getPage.mock.calls).toEqual([
      ['member_order', 'order_list', { curpage: 3, page: 20, limit: 20, skip_sync: 1 }],
      ['member_order', 'order_list', { curpage: 1, page: 20, limit: 20, skip_sync: 1, state_type: '5' }],
    ]);
  });

  it.each([
    { name: 'the service says more', count: 3, flag: true, hasMore: true },
    { name: 'a short last page', count: 19, flag: false, hasMore: false },
    { name: 'a full page the service calls the last', count: 20, flag: false, hasMore: true },
    { name: 'more than a page', count: 21, flag: false, hasMore: true },
    { name: 'an empty page', count: 0, flag: false, hasMore: false },
  ])('has more: $name', async ({ count, flag, hasMore }) => {
    service.getPage.mockResolvedValue(page(count, flag));
    const answer = await fetchOrders({ locale: 'zh-Hans', page: 2, pageSize: 20, status: '1' });
    expect([answer.orders.length, answer.hasMore]).toEqual([count, hasMore]);
  });

  it('counts the orders inside groups towards a full page', async () => {
    const groups = Array.from({ length: 10 }, (_, index) => ({
      pay_sn: `G${index}`,
      order_list: [order(2 * index + 1), order(2 * index + 2)],
    }));
    service.getPage.mockResolvedValue({ data: { order_group_list: groups }, hasMore: false, pageTotal: 1 });
    const answer = await fetchOrders({ locale: 'ko', page: 1, pageSize: 20, status: '' });
    expect([answer.orders.length, answer.hasMore, answer.orders[19].paySn]).toEqual([20, true, 'G9']);
  });

  it('reads an answer without a group list as no orders', async () => {
    service.getPage.mockResolvedValue({ data: {}, hasMore: false, pageTotal: 0 });
    expect(await fetchOrders({ locale: 'ko', page: 1, pageSize: 20, status: '' })).toEqual({
      orders: [],
      hasMore: false,
    });
  });
});
