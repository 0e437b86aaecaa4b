// Buying mall goods (member_buy, desktop_payment, member_order): the quote for lines and an
// address, the order placed with what the quote proposed, the payment code shown as a QR code on
// the desktop, and the confirmation of a payment made on the phone.
import { apiPostForm } from '@/api/ServiceClient';
import { asServiceRecord, firstOf, holdsValue, parseNumber, recordList, textOf } from '@/api/serviceValues';
import type { CartLine } from '@/api/cart';

/** The service's price quote for the lines and the delivery address. */
export interface CheckoutQuote {
  /** The total to pay. */
  amount: number;
  shippingFee: number;
  /** The platform coupon's price; 0 without one. */
  discount: number;
  vatHash: string;
  offpayHash: string;
  offpayHashBatch: string;
  /** One "template id|store id|price" per store the service offers a voucher for. */
  voucher: string[];
  /** The platform coupon as "template id|price", or empty. */
  rpt: string;
}

/** The order the service created. */
export interface PlacedOrder {
  orderId: string;
  orderSn: string;
  paySn: string;
  amount: number;
}

export interface PaymentCode {
  /** The opaque text the QR code encodes, unchanged. */
  qrContent: string;
}

/** A line whose id is not a decimal number: the checkout is refused before any request. */
export const INVALID_CHECKOUT_LINE = 'INVALID_CHECKOUT_LINE';
/** A placed order whose answer carries no pay serial. */
export const PAY_SN_REQUIRED = 'PAY_SN_REQUIRED';
/** A payment answer without a code to show. */
export const INVALID_PAYMENT_RESPONSE = 'INVALID_PAYMENT_RESPONSE';

const DIGITS = /^\d+$/;
const NOT_PRICE_CHARACTER = /[^\d.]/g;

/**
 * A line id as the service reads it: its decimal digits without leading zeros, so that an id
 * too long for a double keeps every digit. Null for an id that is not digits.
 */
export function checkoutLineId(id: string): string | null {
  const trimmed = id.trim();
  if (!DIGITS.test(trimmed)) return null;
  return trimmed.replace(/^0+(?=\d)/, '');
}

/** A quantity as a whole number, at least 1 (rounded down; anything unreadable counts as 1). */
export function checkoutQuantity(quantity: number): number {
  return Number.isFinite(quantity) ? Math.max(1, Math.floor(quantity)) : 1;
}

/** The lines as "id|quantity" joined by ","; throws INVALID_CHECKOUT_LINE for an id not digits. */
export function encodeCheckoutLines(lines: readonly CartLine[]): string {
  return lines
    .map((line) => {
      const id = checkoutLineId(line.id);
      if (id === null) throw new Error(INVALID_CHECKOUT_LINE);
      return `${id}|${checkoutQuantity(line.quantity)}`;
    })
    .join(',');
}

/** A price text reduced to its digits and dots ("¥5.00" gives "5.00"). */
export function priceDigits(value: unknown): string {
  return textOf(value).replace(NOT_PRICE_CHARACTER, '');
}

/** The store vouchers of a quote answer's store list, keyed by store id (or listed with it). */
function storeVouchers(storeList: unknown): string[] {
  const stores: [string, unknown][] = Array.isArray(storeList)
    ? recordList(storeList).map((store) => [textOf(store.store_id), store])
    : Object.entries(asServiceRecord(storeList));
  return stores.flatMap(([storeId, store]) => {
    const info = asServiceRecord(asServiceRecord(store).store_voucher_info);
    const templateId = textOf(info.voucher_t_id);
    const price = priceDigits(info.voucher_price);
    return templateId !== '' && price !== '' ? [`${templateId}|${storeId}|${price}`] : [];
  });
}

export function checkoutQuoteFromAnswer(value: unknown): CheckoutQuote {
  const answer = asServiceRecord(value);
  const addressApi = asServiceRecord(answer.address_api);
  const coupon = asServiceRecord(answer.rpt_info);
  const couponId = textOf(coupon.rpacket_t_id);
  const couponPrice = priceDigits(coupon.rpacket_price);
  return {
    amount: parseNumber(answer.order_amount),
    shippingFee: parseNumber(firstOf(answer, 'shipping_fee_total', 'freight_total')),
    discount: parseNumber(couponPrice),
    vatHash: textOf(answer.vat_hash),
    offpayHash: textOf(addressApi.offpay_hash),
    offpayHashBatch: textOf(addressApi.offpay_hash_batch),
    voucher: storeVouchers(answer.store_cart_list),
    rpt: couponId !== '' && couponPrice !== '' ? `${couponId}|${couponPrice}` : '',
  };
}

/** The created order; throws PAY_SN_REQUIRED when the answer names no pay serial. */
export function placedOrderFromAnswer(value: unknown, quote: CheckoutQuote): PlacedOrder {
  const answer = asServiceRecord(value);
  const paySn = textOf(answer.pay_sn);
  if (paySn === '') throw new Error(PAY_SN_REQUIRED);
  const amount = firstOf(answer, 'pay_amount', 'real_pay_amount');
  return {
    orderId: textOf(answer.order_id),
    orderSn: textOf(answer.order_sn),
    paySn,
    amount: amount === undefined ? quote.amount : parseNumber(amount),
  };
}

/** Whether a confirmation answer says the order is paid: moved on now, or no longer pending. */
export function isPaidAnswer(value: unknown): boolean {
  const answer = asServiceRecord(value);
  return holdsValue(answer.changed) || textOf(answer.reason) === 'not_pending';
}

export async function quoteCheckout(
  lines: readonly CartLine[],
  addressId: string,
  fromCart: boolean,
): Promise<CheckoutQuote> {
  const cartId = encodeCheckoutLines(lines);
  const answer = await apiPostForm('member_buy', 'buy_step1', {
    ifcart: fromCart ? 1 : 0,
    cart_id: cartId,
    address_id: addressId,
  });
  return checkoutQuoteFromAnswer(answer);
}

export async function placeOrder(
  lines: readonly CartLine[],
  addressId: string,
  quote: CheckoutQuote,
  fromCart: boolean,
): Promise<PlacedOrder> {
  const cartId = encodeCheckoutLines(lines);
  const answer = await apiPostForm('member_buy', 'buy_step2', {
    ifcart: fromCart ? 1 : 0,
    cart_id: cartId,
    address_id: addressId,
    vat_hash: quote.vatHash,
    offpay_hash: quote.offpayHash,
    offpay_hash_batch: quote.offpayHashBatch,
    pay_name: 'online',
    invoice_id: '',
    rpt: quote.rpt,
    voucher: quote.voucher.join(','),
    pay_message: '',
    pd_pay: '',
    rcb_pay: '',
    password: '',
    fcode: '',
  });
  return placedOrderFromAnswer(answer, quote);
}

export async function createPayment(paySn: string, locale: string): Promise<PaymentCode> {
  const answer = asServiceRecord(await apiPostForm('desktop_payment', 'create', { pay_sn: paySn, locale }));
  const qrContent = textOf(answer.qr_content);
  if (qrContent === '') throw new Error(INVALID_PAYMENT_RESPONSE);
  return { qrContent };
}

/** Asks the service to confirm the payment; true when the order is paid. */
export async function syncPaidOrder(paySn: string): Promise<boolean> {
  return isPaidAnswer(await apiPostForm('member_order', 'sync_paid_order', { pay_sn: paySn }));
}
