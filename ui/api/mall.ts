// The mall's catalog service methods (items_class, items) and the display records they yield:
// categories and products in their list and detail forms. The cart has its own module (cart.ts).
import { apiGet, apiGetPage, apiPostForm } from '@/api/ServiceClient';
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
import { shopNameForLocale, textForLocale } from '@/i18n/displayText';
import { isKoreanLocale } from '@/i18n/locales';

export const MALL_PAGE_SIZE = 24;

export interface MallCategory {
  id: string;
  name: string;
}

export interface MallProduct {
  id: string;
  title: string;
  image: string;
  /** Empty in the list form; the detail fills it. */
  images: string[];
  /** Yuan. */
  price: number;
  marketPrice: number;
  stock: number;
  storeName: string;
  description: string;
}

export interface MallProductPage {
  products: MallProduct[];
  hasMore: boolean;
}

const NAME_SEPARATOR = '|';

/**
 * The name for the locale out of a "Chinese|Korean" text: the whole text without a bar; else
 * the second part in Korean when it is not empty, and the first part (possibly empty) otherwise.
 * Parts are not trimmed.
 */
export function bilingualNameForLocale(text: unknown, locale: string): string {
  const whole = textOf(text);
  const parts = whole.split(NAME_SEPARATOR);
  if (parts.length === 1) return whole;
  if (isKoreanLocale(locale) && parts[1] !== '') return parts[1];
  return parts[0];
}

export function nameForLocale(value: unknown, locale: string): string {
  return textForLocale(bilingualNameForLocale(value, locale), locale);
}

/** The smallest quantity the mall takes: anything asked below 1 becomes 1; there is no upper bound. */
export function allowedQuantity(asked: number): number {
  return Number.isFinite(asked) ? Math.max(1, asked) : 1;
}

export function mallCategoryFromRecord(value: unknown, locale: string): MallCategory {
  const record = asServiceRecord(value);
  return {
    id: firstText(record, 'gc_id', 'id'),
    name: bilingualNameForLocale(firstText(record, 'name', 'gc_name'), locale),
  };
}

/** The list form of one product record. */
export function mallProductFromRecord(value: unknown, locale: string): MallProduct {
  const record = asServiceRecord(value);
  return {
    id: textOf(record.items_id),
    title: nameForLocale(record.items_name, locale),
    image: firstText(record, 'items_image_url', 'items_thumb'),
    images: [],
    price: parseNumber(firstOf(record, 'items_price_raw', 'items_price', 'promotion_price')),
    marketPrice: parseNumber(firstOf(record, 'items_marketprice_raw', 'items_marketprice')),
    stock: parseNumber(record.items_storage),
    storeName: shopNameForLocale(record.store_name, locale),
    description: isKoreanLocale(locale) ? textForLocale(record.items_jingle, locale) : '',
  };
}

function imageUrls(value: unknown): string[] {
  if (Array.isArray(value)) return value.map(textOf);
  return textOf(value).split(',');
}

function uniqueUrls(urls: string[]): string[] {
  return [...new Set(urls.map((url) => url.trim()).filter((url) => url !== ''))];
}

/** The detail form: the product of items_info with the store of store_info, its photos and body. */
export function mallProductFromDetail(value: unknown, locale: string): MallProduct {
  const data = asServiceRecord(value);
  const info = asServiceRecord(data.items_info);
  const store = asServiceRecord(data.store_info);
  const product = mallProductFromRecord({ ...info, store_id: store.store_id, store_name: store.store_name }, locale);
  const images = uniqueUrls([product.image, ...imageUrls(data.items_image)]);
  const body = isKoreanLocale(locale)
    ? firstOf(info, 'items_jingle', 'mobile_body', 'items_body')
    : firstOf(info, 'mobile_body', 'items_body');
  return {
    ...product,
    images,
    image: images[0] ?? product.image,
    description: textForLocale(body, locale),
  };
}

export async function fetchMallCategories(locale: string): Promise<MallCategory[]> {
  const data = asServiceRecord(await apiGet('items_class', 'tree'));
  return recordList(data.category_list)
    .map((record) => mallCategoryFromRecord(record, locale))
    .filter((category) => category.id !== '' && category.name !== '');
}

export async function fetchMallProducts(
  locale: string,
  categoryId = '',
  keyword = '',
  page = 1,
  limit = MALL_PAGE_SIZE,
): Promise<MallProductPage> {
  const answer = await apiGetPage('items', 'items_list', {
    curpage: page || 1,
    limit: limit || MALL_PAGE_SIZE,
    keyword: keyword.trim(),
    gc_id: categoryId,
    locale,
    lang: locale,
  });
  // A product without an id can be neither told apart from the others nor put in the cart.
  const products = recordList(asServiceRecord(answer.data).items_list)
    .map((record) => mallProductFromRecord(record, locale))
    .filter((product) => product.id !== '');
  return { products, hasMore: answer.hasMore };
}

export async function fetchMallProductDetail(productId: string, locale: string): Promise<MallProduct> {
  const data = await apiGet('items', 'items_detail', { items_id: productId, locale, lang: locale });
  return mallProductFromDetail(data, locale);
}
