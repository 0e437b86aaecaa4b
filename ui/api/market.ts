// The second-hand market's service methods (used_home, member_favorites, member_inform,
// member_ugc_block) and the used-goods record they yield.
import { apiBase, apiGet, apiGetPage, apiPostForm, currentApiToken, type ApiPage } from '@/api/ServiceClient';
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
import { maskPhoneNumbers } from '@/i18n/maskPhoneNumbers';
import { relativeTimeText } from '@/i18n/relativeTimeText';

/** The trade states the market tells apart; every other code reads as "available". */
export type MarketStatus = 'available' | 'reserved' | 'sold';
export type MarketSort = 'latest' | 'price_asc' | 'price_desc';

export interface UsedCategory {
  id: string;
  name: string;
}

export interface UsedItem {
  id: string;
  commonId: string;
  title: string;
  /** Yuan. */
  price: number;
  location: string;
  timeAgo: string;
  status: MarketStatus;
  image: string;
  images: string[];
  videos: string[];
  description: string;
  seller: string;
  sellerId: string;
  favorites: number;
  views: number;
  /** Set only by the favourite check; unset reads as false. */
  favorite?: boolean;
}

export interface UsedItemsQuery {
  locale: string;
  keyword?: string;
  categoryId?: string;
  sort?: MarketSort;
  page?: number;
  limit?: number;
}

export const SALE_SCENE = 'personal_used';
export const MARKET_PAGE_SIZE = 30;
const CONTENT_TYPE = 'personal_used';

// Image entry fields, largest size first.
const IMAGE_SIZE_FIELDS = ['_big', 'levelD', 'bimg', '_mid', 'levelC', 'mimg', '_small', 'levelB', 'simg'];

export function marketStatus(value: unknown): MarketStatus {
  const code = textOf(value);
  return code === 'reserved' || code === 'sold' ? code : 'available';
}

/** The largest URL an image entry offers: a text, or a record of sizes. */
export function bestImageUrl(entry: unknown): string {
  if (isServiceRecord(entry)) return firstText(entry, ...IMAGE_SIZE_FIELDS).trim();
  return textOf(entry).trim();
}

export function videoUrl(entry: unknown): string {
  if (isServiceRecord(entry)) return firstText(entry, 'url', 'src', 'video_url').trim();
  return textOf(entry).trim();
}

function entries(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  if (isServiceRecord(value)) return Object.values(value);
  return [];
}

function uniqueUrls(urls: string[]): string[] {
  return [...new Set(urls.map((url) => url.trim()).filter((url) => url !== ''))];
}

function sellerName(record: ServiceRecord, locale: string): string {
  const raw = firstOf(record, 'nickname', 'member_truename', 'store_name', 'member_name');
  return shopNameForLocale(maskPhoneNumbers(textOf(raw)), locale);
}

/** The list form of one entry of the list answer. */
export function usedItemFromRecord(value: unknown, locale: string): UsedItem {
  const record = asServiceRecord(value);
  const gallery = entries(record.image_list).map(bestImageUrl);
  const image = (firstText(record, 'items_image_url', 'items_thumb') || gallery[0] || '').trim();
  const time = parseNumber(firstOf(record, 'sort_time', 'items_addtime'));
  return {
    id: textOf(record.items_id),
    commonId: textOf(record.items_commonid),
    title: textForLocale(record.items_name, locale),
    price: parseNumber(record.items_price),
    location: textForLocale(record.personal_region_text, locale),
    timeAgo: relativeTimeText(time, locale),
    status: marketStatus(record.personal_trade_status),
    image,
    images: uniqueUrls([...gallery, image]),
    videos: uniqueUrls(entries(record.video_sources).map(videoUrl)),
    description: textForLocale(firstOf(record, 'items_jingle', 'items_body'), locale),
    seller: sellerName(record, locale),
    sellerId: textOf(record.member_id),
    favorites: parseNumber(record.favorite_count),
    views: parseNumber(record.click_count),
  };
}

/** The detail form: the item record, completed by the answer's gallery, seller and counters. */
export function usedItemFromDetail(value: unknown, locale: string): UsedItem {
  const data = asServiceRecord(value);
  const info = asServiceRecord(data.items_info);
  const store = asServiceRecord(data.store_info);
  const base = usedItemFromRecord({ ...info, click_count: info.items_click }, locale);
  const images = uniqueUrls([
    ...entries(data.image_list).map(bestImageUrl),
    firstText(info, 'items_image_url') || base.image,
  ]);
  const topVideos = uniqueUrls(entries(data.video_sources).map(videoUrl));
  return {
    ...base,
    images,
    image: images[0] || base.image,
    seller: sellerName(store, locale),
    sellerId: textOf(store.member_id),
    favorites: parseNumber(data.favorite_count),
    views: parseNumber(info.items_click),
    videos: topVideos.length > 0 ? topVideos : uniqueUrls(entries(info.video_sources).map(videoUrl)),
  };
}

function contentLang(locale: string): string {
  return isKoreanLocale(locale) ? 'ko' : 'zh';
}

/** The ids among the given ones that the member has kept as favourites; null when unknown. */
async function favouriteIds(ids: string[]): Promise<Set<string> | null> {
  try {
    const data = asServiceRecord(
      await apiPostForm('member_favorites', 'favorites_check', { items_ids: ids.join(',') }),
    );
    return new Set(entries(data.favorite_ids).map(textOf));
  } catch {
    return null;
  }
}

export async function fetchUsedCategories(locale: string): Promise<UsedCategory[]> {
  const data = asServiceRecord(await apiGet('used_home', 'index', { locale, lang: locale }));
  return recordList(data.category_list)
    .map((record) => ({ id: textOf(record.gc_id), name: textForLocale(record.gc_name, locale) }))
    .filter((category) => category.id !== '' && category.name !== '');
}

export async function fetchUsedItems(query: UsedItemsQuery): Promise<ApiPage<UsedItem[]>> {
  const { locale } = query;
  const params = {
    curpage: query.page ?? 1,
    limit: query.limit ?? MARKET_PAGE_SIZE,
    keyword: (query.keyword ?? '').trim(),
    gc_id: query.categoryId ?? '',
    sort: query.sort ?? 'latest',
    sale_scene: SALE_SCENE,
    include_completed: 0,
    locale,
    lang: locale,
  };
  let page = await apiGetPage('used_home', 'items_list', { ...params, content_lang: contentLang(locale) });
  // Nothing in the member's content language at all: the listings in any language.
  if (recordList(asServiceRecord(page.data).items_list).length === 0 && page.pageTotal === 0) {
    page = await apiGetPage('used_home', 'items_list', params);
  }
  const items = recordList(asServiceRecord(page.data).items_list)
    .map((record) => usedItemFromRecord(record, locale))
    .filter((item) => item.id !== '');
  if (currentApiToken() !== '' && items.length > 0) {
    const favourites = await favouriteIds(items.map((item) => item.id));
    if (favourites) for (const item of items) item.favorite = favourites.has(item.id);
  }
  return { data: items, hasMore: page.hasMore, pageTotal: page.pageTotal };
}

export async function fetchUsedItemDetail(itemId: string, locale: string): Promise<UsedItem> {
  const data = await apiGet('used_home', 'items_detail', { items_id: itemId, locale, lang: locale });
  const item = usedItemFromDetail(data, locale);
  if (currentApiToken() !== '' && itemId !== '') {
    const favourites = await favouriteIds([itemId]);
    if (favourites) item.favorite = favourites.has(itemId);
  }
  return item;
}

export async function setUsedItemFavorite(itemId: string, on: boolean): Promise<void> {
  if (on) await apiPostForm('member_favorites', 'favorites_add', { items_id: itemId });
  else await apiPostForm('member_favorites', 'favorites_del', { fav_id: itemId });
}

function contentFields(item: UsedItem) {
  return {
    content_type: CONTENT_TYPE,
    content_id: item.id,
    content_title: item.title,
    content_text: item.description,
  };
}

export async function reportUsedItem(item: UsedItem, reason: string): Promise<void> {
  await apiPostForm('member_inform', 'inform_add', {
    action_type: 'report',
    reason,
    ...contentFields(item),
    author_id: item.sellerId || 0,
    author_name: item.seller,
    route: `/items/${item.id}`,
  });
}

export async function blockUsedItemSeller(item: UsedItem, reason: string): Promise<void> {
  await apiPostForm('member_ugc_block', 'block_add', {
    action_type: 'block',
    reason,
    ...contentFields(item),
    target_author_id: item.sellerId || 0,
    target_author_name: item.seller,
    route: `/items/${item.id}`,
    block_state: 1,
  });
}

/** The public web page of a listing, on the service's own origin. */
export function usedItemShareLink(itemId: string): string {
  const origin = apiBase().replace(/\/v1$/, '');
  return `${origin}/shop/index.php?_Action=items&_Method=detail&items_id=${encodeURIComponent(itemId)}`;
}
