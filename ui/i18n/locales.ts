// The languages and colour themes the member can choose, in one place.

export const DEFAULT_LOCALE = 'zh-Hans';
export const KOREAN_LOCALE = 'ko';

/** The locales with a catalog, in the order the settings screen offers them. */
export const SUPPORTED_LOCALES = [
  { code: DEFAULT_LOCALE, label: '简体中文', intlTag: 'zh-CN' },
  { code: KOREAN_LOCALE, label: '한국어', intlTag: 'ko-KR' },
] as const;

export type LocaleCode = (typeof SUPPORTED_LOCALES)[number]['code'];

/** Every helper tests only for Korean; any other code reads as Chinese. */
export function isKoreanLocale(locale: string): boolean {
  return locale === KOREAN_LOCALE;
}

/** The Intl locale tag whose conventions format numbers and dates for a locale code. */
export function intlTagFor(locale: string): string {
  return isKoreanLocale(locale) ? 'ko-KR' : 'zh-CN';
}

export const THEME_MODES = ['system', 'light', 'dark'] as const;
export type ThemeMode = (typeof THEME_MODES)[number];
export const DEFAULT_THEME: ThemeMode = 'system';
