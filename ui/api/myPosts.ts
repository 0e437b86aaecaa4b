// The member's own listings and posts (member_personal_store for listings,
// member_community_hub for board posts, member_neighborhood_hub for life posts): the list the
// member manages, and the bump, edit, trade-status and delete calls of each kind.
import { apiGet, apiPostForm, apiPostJson } from '@/api/ServiceClient';
import type { LocationFields } from '@/api/publish';
import {
  asNumber,
  asServiceRecord,
  firstOf,
  firstText,
  parseNumber,
  recordList,
  type ServiceRecord,
} from '@/api/serviceValues';
import { localizedOrFallback } from '@/i18n/displayText';
import { formatDate } from '@/i18n/formatting';
import { isKoreanLocale } from '@/i18n/locales';

export type ManagedKind = 'used' | 'community';
export type ManagedSource = 'used' | 'community' | 'life';

/** The trade states a seller sets on an own listing. */
export const OWN_TRADE_STATUSES = ['available', 'reserved', 'paused', 'completed'] as const;
export type OwnTradeStatus = (typeof OWN_TRADE_STATUSES)[number];

/** A bump of a listing is allowed again this many seconds after its last publish or bump. */
export const LISTING_BUMP_INTERVAL_S = 4 * 60 * 60;
/** At most this many posts of each kind are listed. */
export const MY_POSTS_LIMIT = 100;

export interface ManagedPost {
  id: string;
  /** A listing's common id; empty for posts. */
  commonId: string;
  kind: ManagedKind;
  sourceKind: ManagedSource;
  title: string;
  subtitle: string;
  body: string;
  image: string;
  /** Yuan; 0 for posts. */
  price: number;
  regionText: string;
  status: string;
  /** A trade status code for listings (as given, "sold" included); "published" for posts. */
  statusCode: string;
  date: string;
  classId: string;
  /** Unix seconds of the last publish or bump. */
  sortTime: number;
  /** Unix seconds from which a bump is allowed; 0 when at once. */
  nextBumpTime: number;
  canBump: boolean;
  canEdit: boolean;
  canDelete: boolean;
}

/** What the edit form saves. */
export interface ManagedPostEdit {
  title: string;
  body: string;
  /** Yuan; listings only. */
  price: number;
  /** The place in the UI language. */
  location: string;
  /** The place's ids and Chinese names. */
  place: EditPlaceFields;
}

export type EditPlaceFields = Omit<LocationFields, 'township' | 'fullAddress'> & { addressinfo: string };

const OWN_STATUS_LABELS: Readonly<Record<OwnTradeStatus, readonly [zh: string, ko: string]>> = {
  available: ['出售中', '판매 중'],
  reserved: ['已预订', '예약 중'],
  paused: ['已暂停', '일시 중지'],
  completed: ['交易完成', '거래 완료'],
};
const PUBLISHED_LABEL = ['已发布', '게시 중'] as const;

/** The entry's key: a listing and a post may share an id. */
export function managedPostKey(post: Pick<ManagedPost, 'sourceKind' | 'id'>): string {
  return `${post.sourceKind}-${post.id}`;
}

export function isOwnTradeStatus(code: string): code is OwnTradeStatus {
  return (OWN_TRADE_STATUSES as readonly string[]).includes(code);
}

function label(pair: readonly [string, string], locale: string): string {
  return isKoreanLocale(locale) ? pair[1] : pair[0];
}

/** The own-listing label of a code; any other code ("sold" included) reads as "available". */
export function ownStatusLabel(code: string, locale: string): string {
  return label(OWN_STATUS_LABELS[isOwnTradeStatus(code) ? code : 'available'], locale);
}

function localText(record: ServiceRecord, locale: string, ...fields: string[]): string {
  return localizedOrFallback(firstOf(record, ...fields), locale);
}

function rawText(record: ServiceRecord, ...fields: string[]): string {
  return firstText(record, ...fields);
}

export function listingFromRecord(value: unknown, locale: string): ManagedPost {
  const record = asServiceRecord(value);
  const statusCode = rawText(record, 'personal_trade_status', 'trade_status') || 'available';
  const sortTime = parseNumber(firstOf(record, 'sort_time', 'personal_bump_time', 'items_addtime'));
  return {
    id: localText(record, locale, 'items_id', 'id', 'items_commonid'),
    commonId: localText(record, locale, 'items_commonid', 'common_id'),
    kind: 'used',
    sourceKind: 'used',
    title: localText(record, locale, 'title', 'items_name', 'name'),
    subtitle: localText(record, locale, 'personal_region_text', 'region_text', 'category_name'),
    body: localText(record, locale, 'items_body', 'body'),
    image: rawText(record, 'items_image_url', 'items_thumb', 'cover'),
    price: parseNumber(firstOf(record, 'items_price', 'price')),
    regionText: localText(record, locale, 'personal_region_text', 'region_text'),
    status: ownStatusLabel(statusCode, locale),
    statusCode,
    date: rawText(record, 'add_time_text', 'items_addtime_text') || formatDate(record.items_addtime, locale),
    classId: localText(record, locale, 'gc_id_3', 'gc_id_2', 'gc_id'),
    sortTime,
    nextBumpTime: sortTime === 0 ? 0 : sortTime + LISTING_BUMP_INTERVAL_S,
    canBump: statusCode === 'available',
    canEdit: true,
    canDelete: true,
  };
}

/** A permission flag: 1 allows; without the field, the given default. */
function flag(record: ServiceRecord, field: string, absent: boolean): boolean {
  return field in record ? asNumber(record[field]) === 1 : absent;
}

export function postFromRecord(value: unknown, locale: string): ManagedPost {
  const record = asServiceRecord(value);
  const life =
    rawText(record, 'identity') === 'local_life' ||
    rawText(record, 'source_type') === 'life' ||
    firstOf(record, 'article_id') !== undefined;
  const sortTime = parseNumber(firstOf(record, 'sort_time', 'article_publish_time', 'created_at'));
  return {
    id: localText(record, locale, 'theme_id', 'article_id', 'post_id', 'id'),
    commonId: '',
    kind: 'community',
    sourceKind: life ? 'life' : 'community',
    title: localText(record, locale, 'title', 'theme_name', 'name'),
    subtitle: localText(record, locale, 'place', 'location', 'category_name', 'cafe_name'),
    body: localText(record, locale, 'body', 'content', 'desc', 'description'),
    image: rawText(record, 'cover', 'cover_url', 'image', 'thumb'),
    price: 0,
    regionText: localText(record, locale, 'place', 'location', 'location_text', 'cafe_name'),
    status: label(PUBLISHED_LABEL, locale),
    statusCode: 'published',
    date: rawText(record, 'updated_at_text', 'created_at_text') || formatDate(sortTime, locale),
    classId: localText(record, locale, 'class_id', 'article_class_id'),
    sortTime,
    nextBumpTime: parseNumber(record.next_bump_time),
    canBump: flag(record, 'can_bump', !life),
    canEdit: flag(record, 'can_edit', true),
    canDelete: flag(record, 'can_delete', true),
  };
}

function itemsOf(answer: unknown): ServiceRecord[] {
  return recordList(asServiceRecord(answer).items_list);
}

const listed = (post: ManagedPost) => post.id !== '' && post.title !== '';

/** The member's listings, then board posts, then life posts, each in the service's order. */
export async function fetchMyPosts(locale: string): Promise<ManagedPost[]> {
  const [listings, posts, lifePosts] = await Promise.all([
    apiGet('member_personal_store', 'used_list'),
    apiGet('member_community_hub', 'my_posts', { limit: MY_POSTS_LIMIT }),
    // The life posts are an extra: without them the rest still shows.
    apiGet('member_neighborhood_hub', 'my_life_posts', { limit: MY_POSTS_LIMIT }).catch(() => ({})),
  ]);
  return [
    ...itemsOf(listings).map((record) => listingFromRecord(record, locale)),
    ...itemsOf(posts).map((record) => postFromRecord(record, locale)),
    ...itemsOf(lifePosts).map((record) => postFromRecord(record, locale)),
  ].filter(listed);
}

export async function setTradeStatus(post: ManagedPost, code: OwnTradeStatus): Promise<void> {
  await apiPostForm('member_personal_store', 'update_trade_status', {
    items_commonid: post.commonId,
    items_id: post.id,
    trade_status: code,
  });
}

export async function bumpPost(post: ManagedPost): Promise<void> {
  if (post.sourceKind === 'used') {
    await apiPostForm('member_personal_store', 'bump_items', { items_commonid: post.commonId, items_id: post.id });
  } else if (post.sourceKind === 'life') {
    await apiPostJson('member_neighborhood_hub', 'bump_life', { article_id: post.id });
  } else {
    await apiPostJson('member_community_hub', 'bump_post', { theme_id: post.id });
  }
}

/** The place fields every edit sends. */
function placeParams(edit: ManagedPostEdit) {
  return {
    location: edit.location,
    region_text: edit.location,
    fullAddress: edit.location,
    ...edit.place,
  };
}

export async function editPost(post: ManagedPost, edit: ManagedPostEdit): Promise<void> {
  const place = placeParams(edit);
  if (post.sourceKind === 'used') {
    await apiPostJson('member_personal_store', 'edit_items_basic', {
      ...place,
      items_commonid: post.commonId,
      items_id: post.id,
      title: edit.title,
      body: edit.body,
      price: edit.price,
    });
  } else if (post.sourceKind === 'life') {
    await apiPostJson('member_neighborhood_hub', 'update_life', {
      ...place,
      article_id: post.id,
      class_id: asNumber(post.classId),
      title: edit.title,
      body: edit.body,
    });
  } else {
    await apiPostJson('member_community_hub', 'edit_post', {
      ...place,
      theme_id: post.id,
      title: edit.title,
      body: edit.body,
    });
  }
}

export async function deletePost(post: ManagedPost): Promise<void> {
  if (post.sourceKind === 'used') {
    await apiPostJson('member_personal_store', 'delete_items', { items_commonid: post.commonId, items_id: post.id });
  } else if (post.sourceKind === 'life') {
    await apiPostJson('member_neighborhood_hub', 'delete_life', { article_id: post.id });
  } else {
    await apiPostJson('member_community_hub', 'delete_post', { theme_id: post.id });
  }
}
