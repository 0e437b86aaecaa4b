// The neighbourhood board's service methods (controllers neighborhood_hub and
// member_neighborhood_hub) and the display records they yield.
import { apiGet, apiGetPage, apiPostJson } from '@/api/ServiceClient';
import {
  asNumber,
  asServiceRecord,
  firstOf,
  firstText,
  isServiceRecord,
  recordList,
  textOf,
} from '@/api/serviceValues';
import type { ServiceRecord } from '@/api/serviceValues';
import { shopNameForLocale, textForLocale } from '@/i18n/displayText';
import { isKoreanLocale } from '@/i18n/locales';
import { maskPhoneNumbers } from '@/i18n/maskPhoneNumbers';
import { relativeTimeText } from '@/i18n/relativeTimeText';

export interface CommunityPost {
  id: string;
  title: string;
  description: string;
  body: string;
  cover: string;
  images: string[];
  place: string;
  author: string;
  avatar: string;
  classId: string;
  className: string;
  sourceType: string;
  identity: string;
  /** Unix seconds. */
  publishedAt: number;
  timeAgo: string;
  views: number;
  likes: number;
  comments: number;
  liked: boolean;
}

export interface CommunityCategory {
  id: string;
  name: string;
}

export interface CommunityComment {
  id: string;
  author: string;
  avatar: string;
  content: string;
  displayTime: string;
}

export interface CommunityFeedPage {
  categories: CommunityCategory[];
  posts: CommunityPost[];
  hasMore: boolean;
}

export interface CommunityFeedQuery {
  locale: string;
  classId?: string;
  keyword?: string;
  page?: number;
  limit?: number;
}

const SECTION = 'life';
export const COMMENT_LIMIT = 50;

function contentLang(locale: string): string {
  return isKoreanLocale(locale) ? 'ko' : 'zh';
}

/** Person-written text: numbers masked first, then cleaned for the locale. */
function maskedText(value: unknown, locale: string): string {
  return textForLocale(maskPhoneNumbers(textOf(value)), locale);
}

function maskedName(value: unknown, locale: string): string {
  return shopNameForLocale(maskPhoneNumbers(textOf(value)), locale);
}

function uniqueUrls(urls: string[]): string[] {
  return [...new Set(urls.filter((url) => url !== ''))];
}

/** The image list as plain URLs, from an array, a single value, or records naming the URL. */
function imageUrls(record: ServiceRecord): string[] {
  const raw = firstOf(record, 'images', 'image_list', 'article_images');
  const entries = Array.isArray(raw) ? raw : raw === undefined ? [] : [raw];
  return uniqueUrls(
    entries.map((entry) =>
      isServiceRecord(entry) ? firstText(entry, 'url', 'image_url', 'file_url', 'path') : textOf(entry),
    ),
  );
}

export function postFromRecord(value: unknown, locale: string): CommunityPost {
  const record = asServiceRecord(value);
  const gallery = imageUrls(record);
  const cover = firstText(record, 'cover', 'article_image') || gallery[0] || '';
  const publishedAt = asNumber(firstOf(record, 'sort_time', 'created_at', 'article_publish_time'));
  return {
    id: firstText(record, 'id', 'article_id'),
    title: maskedText(firstOf(record, 'title', 'article_title'), locale),
    description: maskedText(firstOf(record, 'desc', 'article_abstract', 'content'), locale),
    body: maskedText(firstOf(record, 'body', 'content', 'article_content', 'desc'), locale),
    cover,
    images: uniqueUrls([cover, ...gallery]),
    place: textForLocale(firstOf(record, 'place', 'location', 'area_info'), locale),
    author: maskedName(firstOf(record, 'author_name', 'member_name', 'nickname'), locale),
    avatar: firstText(record, 'avatar', 'member_avatar'),
    classId: textOf(record.class_id),
    className: textForLocale(record.class_name, locale),
    sourceType: textOf(record.source_type) || SECTION,
    identity: textOf(record.identity) || 'local_life',
    publishedAt,
    timeAgo: relativeTimeText(publishedAt, locale),
    views: asNumber(firstOf(record, 'page_view', 'article_click')),
    likes: asNumber(firstOf(record, 'like_count', 'article_like_count')),
    comments: asNumber(firstOf(record, 'comment_count', 'article_comment_count')),
    liked: asNumber(firstOf(record, 'liked', 'viewer_liked')) > 0,
  };
}

function categoryFromRecord(value: unknown, locale: string): CommunityCategory {
  const record = asServiceRecord(value);
  return { id: textOf(record.class_id), name: textForLocale(record.class_name, locale) };
}

export function commentFromRecord(value: unknown, locale: string): CommunityComment {
  const record = asServiceRecord(value);
  return {
    id: firstText(record, 'comment_id', 'reply_id', 'id'),
    author: maskedName(firstOf(record, 'nickname', 'member_truename', 'member_name'), locale),
    avatar: firstText(record, 'avatar', 'member_avatar'),
    content: maskedText(firstOf(record, 'content', 'comment_content', 'reply_content'), locale),
    displayTime: textForLocale(firstOf(record, 'display_time', 'created_at_text'), locale),
  };
}

export async function fetchCommunityFeed(query: CommunityFeedQuery): Promise<CommunityFeedPage> {
  const { locale } = query;
  const page = await apiGetPage('neighborhood_hub', 'section_feed', {
    section: SECTION,
    curpage: query.page ?? 1,
    limit: query.limit ?? 20,
    class_id: query.classId ?? '',
    keyword: (query.keyword ?? '').trim(),
    content_lang: contentLang(locale),
    locale,
    lang: locale,
  });
  const data = asServiceRecord(page.data);
  return {
    // Categories come as a list or as an object keyed by id.
    categories: recordList(data.class_list)
      .map((record) => categoryFromRecord(record, locale))
      .filter((category) => category.id !== '' && category.name !== ''),
    // A post without an id cannot be opened or told apart from the others.
    posts: recordList(data.lists)
      .map((record) => postFromRecord(record, locale))
      .filter((post) => post.id !== ''),
    hasMore: page.hasMore,
  };
}

/** The post in full; the list record itself when the service sends no article. */
export async function fetchCommunityPostDetail(post: CommunityPost, locale: string): Promise<CommunityPost> {
  const data = asServiceRecord(
    await apiGet('neighborhood_hub', 'life_detail', { article_id: post.id, locale, lang: locale }),
  );
  if (!isServiceRecord(data.article_info)) return post;
  return postFromRecord({ ...data.article_info, id: post.id, source_type: post.sourceType }, locale);
}

/** The first 50 comments of a post; there is no comment paging. */
export async function fetchCommunityComments(postId: string, locale: string): Promise<CommunityComment[]> {
  let data = asServiceRecord(
    await apiGet('neighborhood_hub', 'comment_list', {
      target_type: SECTION,
      target_id: postId,
      curpage: 1,
      limit: COMMENT_LIMIT,
      content_lang: contentLang(locale),
      locale,
      lang: locale,
    }),
  );
  if (isServiceRecord(data.data)) data = data.data;
  const list = [data.comment_list, data.comments, data.list].find((value) => value !== undefined && value !== null);
  return recordList(list)
    .map((record) => commentFromRecord(record, locale))
    .filter((comment) => comment.content !== '');
}

export async function addCommunityComment(postId: string, text: string): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'add_comment', {
    target_type: SECTION,
    target_id: asNumber(postId),
    content: text.trim(),
    parent_id: 0,
    root_id: 0,
  });
}

export async function setCommunityLike(postId: string, liked: boolean): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'toggle_like', {
    target_type: SECTION,
    target_id: asNumber(postId),
    liked: liked ? 1 : 0,
  });
}
