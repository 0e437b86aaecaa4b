// The member's own counters and favourites (controllers member_index, member_favorites and
// member_neighborhood_hub) and the display records they yield.
import { apiGet, apiGetPage, apiPostForm, apiPostJson } from '@/api/ServiceClient';
import {
  asServiceRecord,
  firstOf,
  firstText,
  parseNumber,
  recordList,
  textOf,
  type ServiceRecord,
} from '@/api/serviceValues';
import { localizedOrFallback } from '@/i18n/displayText';

export interface MemberSummary {
  /** Yuan. */
  balance: number;
  points: number;
  vouchers: number;
  favorites: number;
  friends: number;
  pendingPayment: number;
  pendingShipment: number;
  pendingReceipt: number;
  pendingReview: number;
}

export type FavoriteKind = 'product' | 'community';

export interface FavoriteEntry {
  id: string;
  /** What the service files the favourite under: "used", "product" or a liked post's type. */
  targetType: string;
  targetId: string;
  kind: FavoriteKind;
  title: string;
  subtitle: string;
  image: string;
  price: number;
  date: string;
}

export interface FavoritesPage {
  entries: FavoriteEntry[];
  hasMore: boolean;
}

export const FAVORITES_PAGE_SIZE = 20;

/** The counters of the summary's `member_info`; an absent record reads as all zeros. */
export function memberSummaryFromAnswer(answer: unknown): MemberSummary {
  const info = asServiceRecord(asServiceRecord(answer).member_info);
  const amount = (...fields: string[]) => parseNumber(firstOf(info, ...fields));
  return {
    balance: amount('available_predeposit', 'predeposit'),
    points: amount('member_points', 'point'),
    vouchers: amount('voucher', 'voucher_count'),
    favorites: amount('favorites_all', 'favorites_goods'),
    friends: amount('friend_count', 'friends_count'),
    pendingPayment: amount('order_nopay_count'),
    pendingShipment: amount('order_noship_count', 'order_nosend_count'),
    pendingReceipt: amount('order_noreceipt_count'),
    pendingReview: amount('order_noeval_count'),
  };
}

export async function fetchMemberSummary(): Promise<MemberSummary> {
  return memberSummaryFromAnswer(await apiGet('member_index', 'index', { lite: 1 }));
}

/** A record of the favourites list: a mall product or a second-hand listing. */
export function favoriteProductFromRecord(record: ServiceRecord, locale: string): FavoriteEntry {
  const targetId = firstText(record, 'items_id', 'fav_id');
  return {
    id: `product-${targetId}`,
    targetId,
    targetType: record.favorite_scope === 'used' ? 'used' : 'product',
    kind: 'product',
    title: localizedOrFallback(record.items_name, locale),
    subtitle: localizedOrFallback(firstOf(record, 'store_name', 'personal_region_text', 'gc_name'), locale),
    image: firstText(record, 'items_image_url', 'items_image'),
    price: parseNumber(firstOf(record, 'items_price_raw', 'items_price')),
    date: textOf(record.fav_time_text),
  };
}

/** A record of the liked list: a post of the board or of its life section. */
export function likedPostFromRecord(record: ServiceRecord, locale: string): FavoriteEntry {
  const targetType = firstText(record, 'target_type', 'source_type', 'identity') || 'post';
  const targetId = firstText(record, 'target_id', 'id', 'post_id');
  const firstImage = recordList(record.images)[0];
  return {
    id: `community-${targetType}-${targetId}`,
    targetType,
    targetId,
    kind: 'community',
    title: localizedOrFallback(firstOf(record, 'title', 'name'), locale),
    subtitle: localizedOrFallback(firstOf(record, 'place', 'member_name', 'category_name'), locale),
    image: firstText(record, 'cover', 'cover_url', 'image') || firstText(firstImage ?? {}, 'url'),
    price: 0,
    date: firstText(record, 'favorite_time_text', 'updated_at_text'),
  };
}

/**
 * What tells two favourites apart: a listing and a mall product may share an id and differ only
 * in their target type. Lists, repeats and pending removals are keyed on this.
 */
export function favoriteKey(entry: Pick<FavoriteEntry, 'targetType' | 'targetId'>): string {
  return `${entry.targetType}:${entry.targetId}`;
}

/** The favourite products and liked posts of one page, both asked for together. */
export async function fetchFavorites(locale: string, page = 1): Promise<FavoritesPage> {
  const [products, liked] = await Promise.all([
    apiGetPage('member_favorites', 'favorites_list', {
      curpage: page,
      page,
      limit: FAVORITES_PAGE_SIZE,
      scope: 'all',
    }),
    apiGetPage('member_neighborhood_hub', 'liked_list', { curpage: page, page, limit: FAVORITES_PAGE_SIZE }),
  ]);
  const entries = [
    ...recordList(asServiceRecord(products.data).favorites_list).map((record) =>
      favoriteProductFromRecord(record, locale),
    ),
    ...recordList(asServiceRecord(liked.data).lists).map((record) => likedPostFromRecord(record, locale)),
  ];
  const seen = new Set<string>();
  const kept = entries.filter((entry) => {
    const key = favoriteKey(entry);
    if (entry.targetId === '' || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return { entries: kept, hasMore: products.hasMore || liked.hasMore };
}

/** Takes the entry out of the member's favourites; a liked post is unliked under its own type. */
export async function removeFavorite(entry: FavoriteEntry): Promise<void> {
  if (entry.kind === 'community') {
    await apiPostJson('member_neighborhood_hub', 'toggle_like', {
      target_type: entry.targetType,
      target_id: entry.targetId,
      liked: 0,
    });
    return;
  }
  await apiPostForm('member_favorites', 'favorites_del', { fav_id: entry.targetId, items_id: entry.targetId });
}
