import { describe, expect, it } from 'vitest';
import { maskPhoneNumbers } from '@/i18n/maskPhoneNumbers';
import { relativeTimeText } from '@/i18n/relativeTimeText';

describe('maskPhoneNumbers', () => {
  it.each([
    ['转让 13812345678 联系', '转让 138****5678 联系'],
    ['138123456789', '138123456789'],
    ['1381234567', '1381234567'],
    ['a13812345678b,15900001111', 'a138****5678b,159****1111'],
    [13812345678, '138****5678'],
    [undefined, ''],
    [null, ''],
  ])('%s gives %s', (value, expected) => {
    expect(maskPhoneNumbers(value)).toBe(expected);
  });
});

describe('relativeTimeText', () => {
  const now = 1_700_000_000;
  it.each([
    [0, 'zh-Hans', ''],
    [now - 20, 'zh-Hans', '此刻'],
    [now - 5 * 60, 'zh-Hans', '5分钟前'],
    [now - 3599, 'zh-Hans', '60分钟前'],
    [now - 3 * 3600, 'zh-Hans', '3小时前'],
    [now - 86400, 'zh-Hans', '昨天'],
    [now - 5 * 86400, 'zh-Hans', '5天前'],
    [now + 2 * 3600, 'zh-Hans', '2小时后'],
    [now - 5 * 60, 'ko', '5분 전'],
    [now - 86400, 'ko', '어제'],
    [now - 3 * 3600, 'en', '3小时前'],
  ])('%d in %s gives "%s"', (time, locale, expected) => {
    expect(relativeTimeText(time, locale, now)).toBe(expected);
  });
});
