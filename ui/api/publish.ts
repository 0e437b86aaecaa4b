// Publishing: the listing category tree, photo uploads, and the two create calls
// (member_personal_store for second-hand listings, member_neighborhood_hub for community posts).
import { apiGet, apiPostJson, apiUpload } from '@/api/ServiceClient';
import { PREFECTURE_AREA_ID, type Region } from '@/api/regions';
import { asServiceRecord, firstText, recordList, textOf } from '@/api/serviceValues';
import { isKoreanLocale } from '@/i18n/locales';

export type PublishMode = 'used' | 'community';

/** One entry of a level of the listing category tree. */
export interface PublishCategory {
  id: string;
  parentId: string;
  name: string;
  hasChild: boolean;
}

/** An upload answer that names no stored image. */
export const UPLOAD_INVALID_RESPONSE = 'UPLOAD_INVALID_RESPONSE';

/** The class of every community post made here. */
export const COMMUNITY_CLASS_ID = 22;

const PROVINCE_ID = 7;
const PROVINCE_ZH = '吉林';
const PREFECTURE_ZH = '延边';
const PROVINCE_KO = '지린성';
const PREFECTURE_KO = '연변';

/** A category name given as "中文|한국어": the Korean part in Korean where there is one. */
export function categoryNameForLocale(raw: string, locale: string): string {
  const parts = raw
    .split('|')
    .map((part) => part.trim())
    .filter((part) => part !== '');
  if (parts.length === 0) return '';
  return isKoreanLocale(locale) && parts.length > 1 ? parts[1] : parts[0];
}

export function publishCategoryFromRecord(record: unknown, locale: string): PublishCategory {
  const entry = asServiceRecord(record);
  return {
    id: textOf(entry.gc_id),
    parentId: textOf(entry.gc_parent_id),
    name: categoryNameForLocale(firstText(entry, 'gc_name', 'gc_name_raw'), locale),
    hasChild: Number(entry.have_child) === 1,
  };
}

/** One level of the category tree: the top level without a parent, else the parent's children. */
export async function fetchPublishCategories(parentId: string | null, locale: string): Promise<PublishCategory[]> {
  const query = parentId ? { parent_id: parentId, locale, lang: locale } : { locale, lang: locale };
  const data = asServiceRecord(await apiGet('member_personal_store', 'publish_meta', query));
  return recordList(data.category_list)
    .map((record) => publishCategoryFromRecord(record, locale))
    .filter((category) => category.id !== '' && category.name !== '');
}

/** Uploads one photo for the mode and answers the name the service stored it under. */
export async function uploadPublishImage(mode: PublishMode, file: File): Promise<string> {
  const answer =
    mode === 'used'
      ? await apiUpload('member_personal_store', 'image_upload', file)
      : await apiUpload('member_neighborhood_hub', 'life_image_upload', file);
  const name = firstText(asServiceRecord(answer), 'image_name', 'file_id', 'file_name', 'path');
  if (name === '') throw new Error(UPLOAD_INVALID_RESPONSE);
  return name;
}

/** The place fields of both create calls; names always in Chinese, whatever the UI language. */
export interface LocationFields {
  area_id: number;
  province_id: number;
  city_id: number;
  province: string;
  city: string;
  area: string;
  township: string;
  area_info: string;
  address: string;
  fullAddress: string;
}

export function buildLocationFields(city: Region | null, district: Region | null): LocationFields {
  const areaInfo = [PROVINCE_ZH, PREFECTURE_ZH, city?.nameZh, district?.nameZh].filter(Boolean).join(' ');
  return {
    area_id: Number(district?.id || city?.id || 0),
    province_id: PROVINCE_ID,
    city_id: city ? Number(city.id) : Number(PREFECTURE_AREA_ID),
    province: PROVINCE_ZH,
    city: PREFECTURE_ZH,
    area: city?.nameZh ?? '',
    township: district?.nameZh ?? '',
    area_info: areaInfo,
    address: areaInfo,
    fullAddress: areaInfo,
  };
}

/** The place as the preview shows it, in the UI language. */
export function locationText(city: Region | null, district: Region | null, locale: string): string {
  const korean = isKoreanLocale(locale);
  return [korean ? PROVINCE_KO : PROVINCE_ZH, korean ? PREFECTURE_KO : PREFECTURE_ZH, city?.name, district?.name]
    .filter(Boolean)
    .join(' ');
}

/** The price field as a number: empty reads 0; what is no number reads NaN. */
export function priceFromField(value: string | number): number {
  if (typeof value === 'number') return value;
  return value.trim() === '' ? 0 : Number(value);
}

export interface UsedListing {
  title: string;
  description: string;
  price: number;
  category: PublishCategory;
  imageNames: string[];
  location: LocationFields;
}

export async function publishUsedListing(listing: UsedListing): Promise<void> {
  const free = listing.price === 0;
  await apiPostJson('member_personal_store', 'publish_items', {
    title: listing.title,
    price: String(listing.price),
    market_price: String(listing.price),
    body: listing.description,
    cate_id: Number(listing.category.id),
    cate_name: listing.category.name,
    ...listing.location,
    allow_offer: 1,
    is_free: free ? 1 : 0,
    trade_type: free ? 'free' : 'sale',
    items_commend: 0,
    image_names: listing.imageNames,
    items_video: '',
  });
}

export interface LifePost {
  title: string;
  description: string;
  /** The community label in the UI language. */
  className: string;
  imageNames: string[];
  location: LocationFields;
}

export async function publishLifePost(post: LifePost): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'publish_life', {
    title: post.title,
    body: post.description,
    location: post.location.fullAddress,
    class_id: COMMUNITY_CLASS_ID,
    class_name: post.className,
    image_paths: post.imageNames,
    ...post.location,
    latitude: 0,
    longitude: 0,
  });
}
