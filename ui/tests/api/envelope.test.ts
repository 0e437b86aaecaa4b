import { describe, expect, it } from 'vitest';
import { unwrapEnvelope, unwrapPage, V1ApiError } from '@/api/ServiceClient';

function failureOf(run: () => unknown): V1ApiError {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(V1ApiError);
    return error as V1ApiError;
  }
  throw new Error('expected a failure');
}

describe('unwrapEnvelope', () => {
  it.each([
    [{ code: 0, data: { id: 1 } }, { id: 1 }],
    [{ code: '0', data: [] }, []],
    [{ code: ' 0 ', data: 0 }, 0],
    [{ code: 0, data: false }, false],
    [{ code: 0, data: '' }, ''],
  ])('%j yields its payload', (envelope, payload) => {
    expect(unwrapEnvelope(envelope)).toEqual(payload);
  });

  it.each([
    ['null', null, 'INVALID_SERVER_RESPONSE', 500],
    ['a number', 3, 'INVALID_SERVER_RESPONSE', 500],
    ['a text', 'ok', 'INVALID_SERVER_RESPONSE', 500],
    ['a list', [{ code: 0, data: 1 }], 'INVALID_SERVER_RESPONSE', 500],
    ['code 0 with data null', { code: 0, data: null }, 'INVALID_SERVER_RESPONSE', 500],
    ['code 0 without data', { code: 0 }, 'INVALID_SERVER_RESPONSE', 500],
    ['code 7 with an error text', { code: 7, data: { error: '库存不足' } }, '库存不足', 7],
    ['code "12" with an empty error', { code: '12', data: { error: '' } }, 'API_ERROR', 12],
    ['code 5 with a list', { code: 5, data: ['x'] }, 'API_ERROR', 5],
    ['data but no code', { data: { id: 1 } }, 'API_ERROR', 400],
    ['code null', { code: null, data: 1 }, 'API_ERROR', 400],
    ['a code that is not a number', { code: 'ok', data: 1 }, 'API_ERROR', 400],
    ['a blank code', { code: '', data: 1 }, 'API_ERROR', 400],
    ['code true', { code: true, data: 1 }, 'API_ERROR', 400],
  ])('%s raises %s with code %s', (_label, envelope, message, code) => {
    const error = failureOf(() => unwrapEnvelope(envelope));
    expect(error.message).toBe(message);
    expect(error.code).toBe(code);
    expect(error.name).toBe('V1ApiError');
  });
});

describe('unwrapPage', () => {
  it.each([
    [{ hasmore: 1, page_total: '4' }, true, 4],
    [{}, false, 0],
    [{ hasmore: '0', page_total: 2 }, true, 2],
    [{ hasmore: '', page_total: '' }, false, 0],
    [{ hasmore: 0, page_total: null }, false, 0],
    [{ hasmore: true, page_total: 'many' }, true, 0],
  ])('%j gives hasMore %s and pageTotal %s', (fields, hasMore, pageTotal) => {
    expect(unwrapPage({ code: 0, data: ['a'], ...fields })).toEqual({ data: ['a'], hasMore, pageTotal });
  });

  it('raises the envelope failure', () => {
    expect(failureOf(() => unwrapPage({ code: 3, hasmore: 1 })).code).toBe(3);
  });
});
