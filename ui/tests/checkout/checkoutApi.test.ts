import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CartLine } from '@/api/cart';
import {
  checkoutQuoteFromAnswer,
  createPayment,
  encodeCheckoutLines,
  placeOrder,
  quoteCheckout,
  syncPaidOrder,
  type CheckoutQuote,
} from '@/api/checkout';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => {
  service.reset();
});

function line(id: string, quantity: number): CartLine {
  return { id, productId: id, title: '', image: '', price: 1, quantity, storeName: '' };
}

const QUOTE: CheckoutQuote = {
  amount: 100,
  shippingFee: 10,
  discount: 5,
  vatHash: 'vh',
  offpayHash: 'oh',
  offpayHashBatch: 'ohb',
  voucher: ['3|7|5.00', '4|9|2'],
  rpt: '11|5',
};

describe('the line list', () => {
  it.each([
    { lines: [line('42', 3)], sent: '42|3' },
    { lines: [line('7', 1), line('9', 2)], sent: '7|1,9|2' },
    { lines: [line('5', 0)], sent: '5|1' },
    { lines: [line('5', -2)], sent: '5|1' },
    { lines: [line('5', 2.9)], sent: '5|2' },
    { lines: [line('5', Number.NaN)], sent: '5|1' },
    { lines: [line('007', 1)], sent: '7|1' },
    { lines: [line('0', 1)], sent: '0|1' },
    { lines: [line('900719925474099312345', 1)], sent: '900719925474099312345|1' },
    { lines: [line(' 12 ', 1)], sent: '12|1' },
    { lines: [], sent: '' },
  ])('sends $sent', ({ lines, sent }) => {
    expect(encodeCheckoutLines(lines)).toBe(sent);
  });

  it.each(['', 'abc', '12a', '1e3', '-4', '1.5', '0x1f'])('refuses the id %j before any request', async (id) => {
    expect(() => encodeCheckoutLines([line('7', 1), line(id, 1)])).toThrow('INVALID_CHECKOUT_LINE');
    await expect(quoteCheckout([line(id, 1)], 'a1', true)).rejects.toThrow('INVALID_CHECKOUT_LINE');
    await expect(placeOrder([line(id, 1)], 'a1', QUOTE, true)).rejects.toThrow('INVALID_CHECKOUT_LINE');
    expect(service.post).not.toHaveBeenCalled();
  });
});

describe('the quote', () => {
  it('asks buy_step1 for the lines and the address, cart or direct', async () => {
    service.post.mockResolvedValue({ order_amount: '100' });
    await quoteCheckout([line('7', 1), line('9', 2)], 'a1', true);
    await quoteCheckout([line('42', 3)], 'a2', false);
    expect(service.post.mock.calls).toEqual([
      ['member_buy', 'buy_step1', { ifcart: 1, cart_id: '7|1,9|2', address_id: 'a1' }],
      ['member_buy', 'buy_step1', { ifcart: 0, cart_id: '42|3', address_id: 'a2' }],
    ]);
  });

  it.each([
    {
      name: 'every field, vouchers keyed by store, prices reduced to digits and dots',
      answer: {
        order_amount: '100.00',
        shipping_fee_total: '10',
        freight_total: '99',
        vat_hash: 'vh',
        address_api: { offpay_hash: 'oh', offpay_hash_batch: 'ohb' },
        store_cart_list: {
          7: { store_voucher_info: { voucher_t_id: 3, voucher_price: '¥5.00' } },
          8: { store_voucher_info: { voucher_t_id: '', voucher_price: '4' } },
          9: { store_voucher_info: { voucher_t_id: '4', voucher_price: 'abc' } },
          10: { store_name: 'no voucher' },
          11: { store_voucher_info: { voucher_t_id: '6', voucher_price: 2 } },
        },
        rpt_info: { rpacket_t_id: '11', rpacket_price: '￥5元' },
      },
      quote: {
        amount: 100,
        shippingFee: 10,
        discount: 5,
        vatHash: 'vh',
        offpayHash: 'oh',
        offpayHashBatch: 'ohb',
        voucher: ['3|7|5.00', '6|11|2'],
        rpt: '11|5',
      },
    },
    {
      name: 'shipping under its other name, a store list as an array, a coupon without a price',
      answer: {
        order_amount: 58.5,
        freight_total: '8.5',
        store_cart_list: [{ store_id: '12', store_voucher_info: { voucher_t_id: '2', voucher_price: '3' } }],
        rpt_info: { rpacket_t_id: '11', rpacket_price: '' },
      },
      quote: {
        amount: 58.5,
        shippingFee: 8.5,
        discount: 0,
        vatHash: '',
        offpayHash: '',
        offpayHashBatch: '',
        voucher: ['2|12|3'],
        rpt: '',
      },
    },
    {
      name: 'nothing at all',
      answer: null,
      quote: {
        amount: 0,
        shippingFee: 0,
        discount: 0,
        vatHash: '',
        offpayHash: '',
        offpayHashBatch: '',
        voucher: [],
        rpt: '',
      },
    },
  ])('maps $name', ({ answer, quote }) => {
    expect(checkoutQuoteFromAnswer(answer)).toEqual(quote);
  });
});

describe('placing the order', () => {
  it('sends exactly the fifteen fields, the empty ones empty', async () => {
    service.post.mockResolvedValue({ pay_sn: 'P1' });
    await placeOrder([line('7', 1), line('9', 2)], 'a1', QUOTE, true);
    expect(service.post).toHaveBeenCalledTimes(1);
    expect(service.post.mock.calls[0]).toEqual([
      'member_buy',
      'buy_step2',
      {
        ifcart: 1,
        cart_id: '7|1,9|2',
        address_id: 'a1',
        vat_hash: 'vh',
        offpay_hash: 'oh',
        offpay_hash_batch: 'ohb',
        pay_name: 'online',
        invoice_id: '',
        rpt: '11|5',
        voucher: '3|7|5.00,4|9|2',
        pay_message: '',
        pd_pay: '',
        rcb_pay: '',
        password: '',
        fcode: '',
      },
    ]);
  });

  it.each([
    { answer: { order_id: 5, order_sn: 'S5', pay_sn: 'P5', pay_amount: '88', real_pay_amount: '77' }, amount: 88 },
    { answer: { pay_sn: 'P5', real_pay_amount: '1,077.5' }, amount: 1077.5 },
    { answer: { pay_sn: 'P5' }, amount: 100 },
  ])('maps the order with amount $amount', async ({ answer, amount }) => {
    service.post.mockResolvedValue(answer);
    const placed = await placeOrder([line('42', 1)], 'a1', QUOTE, false);
    expect(placed.paySn).toBe('P5');
    expect(placed.amount).toBe(amount);
    expect(service.post.mock.calls[0][2]).toMatchObject({ ifcart: 0, cart_id: '42|1' });
  });

  it('carries the order and serial ids as text', async () => {
    service.post.mockResolvedValue({ order_id: 5, order_sn: 2026121600001, pay_sn: 'P5' });
    expect(await placeOrder([line('42', 1)], 'a1', QUOTE, false)).toEqual({
      orderId: '5',
      orderSn: '2026121600001',
      paySn: 'P5',
      amount: 100,
    });
  });

  it.each([{ order_id: 5 }, { pay_sn: '' }, null])('fails without a pay serial in %j', async (answer) => {
    service.post.mockResolvedValue(answer);
    await expect(placeOrder([line('42', 1)], 'a1', QUOTE, false)).rejects.toThrow('PAY_SN_REQUIRED');
  });
});

describe('the payment', () => {
  it('asks desktop_payment/create with the serial and the locale', async () => {
    service.post.mockResolvedValue({ qr_content: 'tamwick://pay/P1' });
    expect(await createPayment('P1', 'ko')).toEqual({ qrContent: 'tamwick://pay/P1' });
    expect(service.post).toHaveBeenCalledWith('desktop_payment', 'create', { pay_sn: 'P1', locale: 'ko' });
  });

  it.each([{ qr_content: '' }, {}, null])('fails on %j', async (answer) => {
    service.post.mockResolvedValue(answer);
    await expect(createPayment('P1', 'ko')).rejects.toThrow('INVALID_PAYMENT_RESPONSE');
  });

  it.each([
    [{ changed: true }, true],
    [{ changed: 1 }, true],
    [{ changed: false, reason: 'not_pending' }, true],
    [{ changed: false, reason: 'no_payment' }, false],
    [{ changed: 0 }, false],
    [{}, false],
  ])('reads the confirmation %j as paid: %s', async (answer, paid) => {
    service.post.mockResolvedValue(answer);
    expect(await syncPaidOrder('P1')).toBe(paid);
    expect(service.post).toHaveBeenCalledWith('member_order', 'sync_paid_order', { pay_sn: 'P1' });
  });
});
