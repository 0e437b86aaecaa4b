import { describe, expect, it } from 'vitest';
import { localizedOrFallback, shopNameForLocale, textForLocale } from '@/i18n/displayText';
import { formatDate, formatPrice } from '@/i18n/formatting';

describe('textForLocale', () => {
  it.each([
    ['한국어 / Galaxy S24', 'zh-Hans', 'Galaxy S24'],
    ['한국어 / Galaxy S24', 'ko', '한국어 / Galaxy S24'],
    ['苹果·사과', 'zh-Hans', '苹果'],
    ['苹果·사과', 'ko', '苹果·사과'],
    ['사과 | 苹果 - ', 'en', '苹果'],
    ['<b>大米</b> 쌀 10kg', 'zh-Hans', '大米 10kg'],
    ['전부 한국어', 'zh-Hans', ''],
  ])('%j in %s gives %j', (input, locale, expected) => {
    expect(textForLocale(input, locale)).toBe(expected);
  });
});

describe('shopNameForLocale', () => {
  it.each([
    ['的小店', 'zh-Hans', ''],
    ['的小店', 'ko', '的小店'],
    ['店铺', 'zh-Hans', ''],
    ['商店', 'zh-Hans', ''],
    ['延吉小店', 'zh-Hans', '延吉小店'],
    ['김씨 的商店', 'zh-Hans', ''],
    ['김씨 的商店', 'ko', '김씨 的商店'],
  ])('%j in %s gives %j', (input, locale, expected) => {
    expect(shopNameForLocale(input, locale)).toBe(expected);
  });
});

describe('localizedOrFallback', () => {
  it.each([
    ['한국어', 'zh-Hans', '未命名', '未命名'],
    ['한국어', 'ko', '이름 없음', '한국어'],
    [null, 'zh-Hans', undefined, ''],
    [' 延吉 ', 'zh-Hans', 'x', '延吉'],
  ])('%j in %s with %j gives %j', (input, locale, fallback, expected) => {
    expect(localizedOrFallback(input, locale, fallback)).toBe(expected);
  });
});

describe('formatDate', () => {
  // Noon UTC keeps the calendar day the same in every time zone the tests may run in.
  const noon = Date.UTC(2025, 2, 7, 12) / 1000;
  it.each([
    [noon, 'zh-Hans', '2025/03/07'],
    [String(noon), 'ko', '2025. 03. 07.'],
    [noon, 'en', '2025/03/07'],
    [0, 'zh-Hans', ''],
    ['soon', 'ko', ''],
    [1e300, 'zh-Hans', ''],
  ])('%j in %s gives %j', (input, locale, expected) => {
    expect(formatDate(input, locale)).toBe(expected);
  });
});

describe('formatPrice', () => {
  it.each([
    [1299.6, 'zh-Hans', 0, '¥1,300'],
    [1299.6, 'ko', 0, 'CN¥1,300'],
    [12.5, 'zh-Hans', 2, '¥12.50'],
    ['1,280.5', 'zh-Hans', undefined, '¥1,280.50'],
    [0, 'ko', 2, 'CN¥0.00'],
  ])('%j in %s with %j digits gives %j', (amount, locale, digits, expected) => {
    expect(formatPrice(amount, locale, digits)).toBe(expected);
  });
});
