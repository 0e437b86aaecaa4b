// The member's cart (member_cart): adding a product, the lines grouped by store as one flat
// list, a line's quantity and its removal, with the cart's total and piece count.
import { apiGet, apiPostForm } from '@/api/ServiceClient';
import {
  asServiceRecord,
  firstOf,
  firstText,
  isServiceRecord,
  parseNumber,
  recordList,
  textOf,
  type ServiceRecord,
} from '@/api/serviceValues';
import { shopNameForLocale } from '@/i18n/displayText';
import { nameForLocale } from '@/api/mall';

/** One line of the cart; also the form in which lines go to the checkout. */
export interface CartLine {
  /** The cart line id; for a direct purchase, the product id. */
  id: string;
  productId: string;
  title: string;
  image: string;
  /** Yuan. */
  price: number;
  quantity: number;
  storeName: string;
}

/** The sum of price times quantity over the lines. */
export function cartTotal(lines: readonly CartLine[]): number {
  return lines.reduce((sum, line) => sum + line.price * line.quantity, 0);
}

/** The number of pieces in the cart: the sum of the quantities, not the number of lines. */
export function cartCount(lines: readonly CartLine[]): number {
  return lines.reduce((sum, line) => sum + line.quantity, 0);
}

function cartLineFromRecord(record: ServiceRecord, storeName: string, locale: string): CartLine {
  const quantity = firstOf(record, 'items_num', 'quantity');
  return {
    id: textOf(record.cart_id),
    productId: textOf(record.items_id),
    title: nameForLocale(record.items_name, locale),
    image: firstText(record, 'items_image_url', 'items_image'),
    price: parseNumber(record.items_price),
    quantity: quantity === undefined ? 1 : parseNumber(quantity),
    storeName,
  };
}

/** The cart answer's store groups as one flat list of lines, in order. */
export function cartLinesFromAnswer(value: unknown, locale: string): CartLine[] {
  return recordList(asServiceRecord(value).cart_list).flatMap((group) => {
    if (!Array.isArray(group.items)) return [];
    const storeName = shopNameForLocale(group.store_name, locale);
    return group.items.filter(isServiceRecord).map((item) => cartLineFromRecord(item, storeName, locale));
  });
}

export async function addToCart(productId: string, quantity: number): Promise<void> {
  await apiPostForm('member_cart', 'cart_add', { items_id: productId, quantity });
}

export async function fetchCart(locale: string): Promise<CartLine[]> {
  return cartLinesFromAnswer(await apiGet('member_cart', 'cart_list'), locale);
}

export async function setCartQuantity(cartId: string, quantity: number): Promise<void> {
  await apiPostForm('member_cart', 'cart_edit_quantity', { cart_id: cartId, quantity });
}

export async function removeCartLine(cartId: string): Promise<void> {
  await apiPostForm('member_cart', 'cart_del', { cart_id: cartId });
}
