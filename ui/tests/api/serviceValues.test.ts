import { describe, expect, it } from 'vitest';
import { asNumber, cleanServerText, firstOf, firstText, parseNumber, recordList, textOf } from '@/api/serviceValues';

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

describe('asNumber, which keeps commas', () => {
  it.each([
    // [input, asNumber, parseNumber]: the two readers differ in the comma and in what Number() accepts.
    ['1,280', 0, 1280],
    ['1280.5', 1280.5, 1280.5],
    [' 12 ', 12, 12],
    ['', 0, 0],
    ['12元', 0, 0],
    ['0x10', 16, 0],
    [true, 1, 0],
    [null, 0, 0],
    [undefined, 0, 0],
    [Number.NaN, 0, 0],
    ['1e400', 0, 0],
    [-3, -3, -3],
  ])('%j gives %j (parseNumber %j)', (input, expected, parsed) => {
    expect(asNumber(input)).toBe(expected);
    expect(parseNumber(input)).toBe(parsed);
  });
});

describe('the first of several fields', () => {
  const record = { none: null, no: false, zero: 0, empty: '', zeroText: '0', blank: ' ', id: 42, name: '金' };

  it.each([
    [['none', 'no', 'zero', 'empty', 'missing', 'id'], 42],
    [['zero', 'zeroText'], '0'],
    [['empty', 'blank', 'name'], ' '],
    [['none', 'zero', 'missing'], undefined],
  ])('of %j is %j', (fields, expected) => {
    expect(firstOf(record, ...fields)).toBe(expected);
  });

  it('as text writes numbers out and reads anything else but text as empty', () => {
    expect(firstText(record, 'zero', 'id')).toBe('42');
    expect(firstText({ flag: true, list: ['a'] }, 'flag')).toBe('');
    expect(firstText({ list: ['a'] }, 'list')).toBe('');
    expect([textOf('x'), textOf(7.5), textOf(Number.NaN), textOf(null), textOf({})]).toEqual(['x', '7.5', '', '', '']);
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
