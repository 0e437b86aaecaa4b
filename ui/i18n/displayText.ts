// Service text as the screens show it in the member's language: cleaned (cleanServerText) and,
// in Chinese, without Korean script.
import { cleanServerText } from '@/api/serviceValues';
import { isKoreanLocale } from './locales';

const WHITESPACE_RUN = /\s+/g;
const HANGUL_RUN = /[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7AF]+/g;
// Separators left dangling at either end once the Korean half of a mixed field is gone.
const EDGE_SEPARATORS = /^[\s·|/,_-]+|[\s·|/,_-]+$/g;
// A shop name that is nothing but a generic word for "shop".
const GENERIC_SHOP_NAME = /^的?(?:小店|商店|店铺)$/;

/** Cleaned text; for any locale but Korean, with the Korean script removed. */
export function textForLocale(value: unknown, locale: string): string {
  const text = cleanServerText(value);
  if (isKoreanLocale(locale)) return text;
  return text.replace(HANGUL_RUN, '').replace(WHITESPACE_RUN, ' ').replace(EDGE_SEPARATORS, '').trim();
}

/** A shop or member name; in Chinese a bare generic shop word reads as no name at all. */
export function shopNameForLocale(value: unknown, locale: string): string {
  const text = textForLocale(value, locale);
  if (!isKoreanLocale(locale) && GENERIC_SHOP_NAME.test(text)) return '';
  return text;
}

/** The text for the locale, or the fallback when nothing is left of it. */
export function localizedOrFallback(value: unknown, locale: string, fallback = ''): string {
  return textForLocale(value, locale).trim() || fallback;
}
