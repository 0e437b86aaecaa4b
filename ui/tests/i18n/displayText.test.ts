import { describe, expect, it } from 'vitest';
import { cleanServerText, localizedOrFallback, shopNameForLocale, textForLocale } from '@/i18n/displayText';
import { formatDate, formatPrice } from '@/i18n/formatting';
import { regionFromRecord } from '@/i18n/regions';
import { parseNumber, recordList } from '@/i18n/serviceValues';

describe('cleanServerText', () => {
  it.each([
    ['a<br/>b&nbsp;&amp;&nbsp;c', 'a b & c'],
    [0, ''],
    [null, ''],
    [undefined, ''],
    [false, ''],
    ['', ''],
    [42, '42'],
    ['<p>Hello</p><p>world</p>', 'Hello world'],
    ['&amp;lt;', '&lt;'],
    ['1 &lt; 2 &gt; 0 &quot;', '1 < 2 > 0 &quot;'],
    ['a < b', 'a < b'],
    ['\u00a0 x\u3000\n\t y ', 'x y'],
  ])('%j gives %j', (input, expected) => {
    expect(cleanServerText(input)).toBe(expected);
  });
});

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

describe('parseNumber', () => {
  it.each([
    ['1,280.50', 1280.5],
    [' -3.5e2 ', -350],
    ['12元', 0],
    ['abc', 0],
    ['', 0],
    ['   ', 0],
    [null, 0],
    [undefined, 0],
    [false, 0],
    [true, 0],
    [7, 7],
    [Number.POSITIVE_INFINITY, 0],
    ['1e400', 0],
    ['0x10', 0],
    ['.5', 0.5],
    ['+8', 8],
  ])('%j gives %j', (input, expected) => {
    expect(parseNumber(input)).toBe(expected);
  });
});

describe('recordList', () => {
  it.each([
    ['a list keeps its records', [{ id: 1 }, null, 'x', 3, { id: 2 }], [{ id: 1 }, { id: 2 }]],
    [
      'an object keyed by id gives its records, numeric keys first in order',
      { b: { id: 'b' }, 10: { id: 10 }, 2: { id: 2 }, skip: 'x' },
      [{ id: 2 }, { id: 10 }, { id: 'b' }],
    ],
    ['a text gives nothing', 'records', []],
    ['null gives nothing', null, []],
    ['a number gives nothing', 5, []],
  ])('%s', (_name, input, expected) => {
    expect(recordList(input)).toEqual(expected);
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

describe('regionFromRecord', () => {
  it.each([
    ['the table names a Chinese place in Korean', { area_id: 7, area_name_zh: '延吉' }, '연길'],
    ['a Korean name equal to the Chinese one uses the table', { area_name_zh: '龙井', area_name_ko: '龙井' }, '용정'],
    ['a given Korean name wins', { area_name: '延吉', area_name_ko: ' 연길시 ' }, '연길시'],
    ['a place missing from the table keeps its Chinese name', { area_name: '长白山' }, '长白山'],
    ['an inherited property name is no place', { area_name: 'constructor' }, 'constructor'],
  ])('%s', (_name, record, nameKo) => {
    const region = regionFromRecord(record, 'ko');
    expect(region.nameKo).toBe(nameKo);
    expect(region.name).toBe(nameKo);
  });

  it('maps ids, names by locale and nested districts', () => {
    const record = {
      area_id: 1,
      area_parent_id: 0,
      area_name: ' 延吉 ',
      district_list: { 12: { area_id: 12, area_name_zh: '河南区', area_parent_id: 1 }, x: 'not a record' },
      children: [{ area_id: 99, area_name: '不用' }],
    };
    expect(regionFromRecord(record, 'zh-Hans')).toEqual({
      id: '1',
      parentId: '0',
      name: '延吉',
      nameZh: '延吉',
      nameKo: '연길',
      districts: [{ id: '12', parentId: '1', name: '河南区', nameZh: '河南区', nameKo: '하남구', districts: [] }],
    });
    expect(regionFromRecord({ children: [{ area_name: '图们' }] }, 'ko').districts[0].name).toBe('도문');
    expect(regionFromRecord('nonsense', 'ko')).toEqual({
      id: '',
      parentId: '',
      name: '',
      nameZh: '',
      nameKo: '',
      districts: [],
    });
  });
});
