import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  apiGet,
  apiGetPage,
  apiPostForm,
  apiPostFormPage,
  apiPostJson,
  apiRequest,
  apiUpload,
  buildApiUrl,
  clientPlatform,
  currentApiToken,
  setApiToken,
  V1ApiError,
} from '@/api/ServiceClient';
import { fakeHost } from '../support/hostBridge';

const BASE = 'https://localhost:8443/v1';

interface SentCall {
  url: string;
  init: RequestInit;
}

/** A stand-in for the browser's fetch that records each call and answers from a script. */
function installFetch(answer: (call: SentCall) => Promise<Response> | Response) {
  const calls: SentCall[] = [];
  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const call = { url: String(input), init };
    calls.push(call);
    return answer(call);
  });
  vi.stubGlobal('fetch', fake);
  return calls;
}

function json(value: unknown, status = 200): Response {
  return new Response(JSON.stringify(value), { status });
}

const ok = (data: unknown) => json({ code: 0, data });

function headersOf(call: SentCall): Record<string, string> {
  return { ...(call.init.headers as Record<string, string>) };
}

function formOf(call: SentCall): Array<[string, string]> {
  return [...(call.init.body as URLSearchParams).entries()];
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('token holder', () => {
  it('trims the token and treats blanks as none', () => {
    setApiToken('  abc \n');
    expect(currentApiToken()).toBe('abc');
    setApiToken('   ');
    expect(currentApiToken()).toBe('');
  });
});

describe('URLs', () => {
  it.each([
    [
      'items_list',
      { curpage: 1, limit: 30, keyword: '', gc_id: null, sort: 'latest' },
      '/used_home/items_list?curpage=1&limit=30&sort=latest',
    ],
    [
      'items_list',
      { keyword: 'a b', flag: false, zero: 0, none: undefined },
      '/used_home/items_list?keyword=a+b&flag=false&zero=0',
    ],
    ['a/b c', {}, '/used_home/a%2Fb%20c'],
  ])('apiGetPage %s with %j', async (method, query, expected) => {
    const calls = installFetch(() => ok([]));
    await apiGetPage('used_home', method, query);
    expect(calls[0].url).toBe(BASE + expected);
    expect(calls[0].init.method).toBe('GET');
    expect(calls[0].init.body).toBeUndefined();
    expect(headersOf(calls[0])).toEqual({ Accept: 'application/json' });
  });

  it('puts a slash in front of a bare path', () => {
    expect(buildApiUrl('member/info', { lang: 'ko' })).toBe(`${BASE}/member/info?lang=ko`);
  });
});

describe('call forms', () => {
  it('apiPostForm keeps empty text, drops null, sends the key and the token header', async () => {
    setApiToken('tok');
    const calls = installFetch(() => ok({ done: true }));
    await expect(apiPostForm('member_cart', 'cart_add', { goods_id: 5, note: '', coupon: null })).resolves.toEqual({
      done: true,
    });
    expect(calls[0].url).toBe(`${BASE}/member_cart/cart_add`);
    expect(calls[0].init.method).toBe('POST');
    expect(formOf(calls[0])).toEqual([
      ['ra', '1'],
      ['key', 'tok'],
      ['goods_id', '5'],
      ['note', ''],
    ]);
    expect(headersOf(calls[0])).toEqual({
      Accept: 'application/json',
      token: 'tok',
      'Content-Type': 'application/x-www-form-urlencoded',
    });
  });

  it('apiPostForm with auth false sends neither key nor token header', async () => {
    setApiToken('tok');
    const calls = installFetch(() => ok(1));
    await apiPostForm('member_delete', 'status', { id: 'x' }, { auth: false });
    expect(formOf(calls[0])).toEqual([
      ['ra', '1'],
      ['id', 'x'],
    ]);
    expect(headersOf(calls[0]).token).toBeUndefined();
  });

  it('apiPostFormPage sends the params in the form and (without empties) in the query', async () => {
    setApiToken('tok');
    const calls = installFetch(() => json({ code: 0, data: [1], hasmore: 1, page_total: '4' }));
    const page = await apiPostFormPage('member_order', 'order_list', { curpage: 2, state: '' });
    expect(page).toEqual({ data: [1], hasMore: true, pageTotal: 4 });
    expect(calls[0].url).toBe(`${BASE}/member_order/order_list?curpage=2`);
    expect(formOf(calls[0])).toEqual([
      ['ra', '1'],
      ['key', 'tok'],
      ['curpage', '2'],
      ['state', ''],
    ]);
    expect(headersOf(calls[0]).token).toBe('tok');
  });

  it('apiPostJson sends ra, params and key in that order', async () => {
    setApiToken('tok');
    const calls = installFetch(() => ok('x'));
    const params = { items: [{ id: 1 }], note: null };
    await apiPostJson('member_buy', 'buy_step1', params);
    expect(calls[0].init.body).toBe('{"ra":1,"params":{"items":[{"id":1}],"note":null},"key":"tok"}');
    expect(headersOf(calls[0])['Content-Type']).toBe('application/json');
  });

  it('without a token: no header on GET, no key in a form, only ra and params in JSON', async () => {
    const calls = installFetch(() => ok({}));
    await apiGet('member', 'info');
    await apiPostForm('member', 'save', { a: 1 });
    await apiPostJson('member', 'save', { a: 1 });
    expect(calls.map((call) => headersOf(call).token)).toEqual([undefined, undefined, undefined]);
    expect(formOf(calls[1])).toEqual([
      ['ra', '1'],
      ['a', '1'],
    ]);
    expect(calls[2].init.body).toBe('{"ra":1,"params":{"a":1}}');
  });

  it('reads the token when each request is built', async () => {
    const calls = installFetch(() => ok({}));
    setApiToken('first');
    const pending = apiGet('a', 'b');
    setApiToken('second');
    await pending;
    await apiGet('a', 'b');
    expect(calls.map((call) => headersOf(call).token)).toEqual(['first', 'second']);
  });
});

describe('apiUpload', () => {
  it.each([
    ['Photo.JPG', 'jpg'],
    ['archive.tar.GZ', 'gz'],
    ['noext', 'noext'],
    ['NoExt', 'noext'],
    ['trailing.', null],
  ])('file %s sends upload_file_ext %s', async (name, ext) => {
    setApiToken('tok');
    const calls = installFetch(() => ok({ url: 'u' }));
    await apiUpload('upload', 'image', new File(['img'], name), { kind: 'avatar', skip: null, empty: '' });
    const form = calls[0].init.body as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect([...form.keys()]).toEqual([
      'ra',
      'key',
      'file',
      'upload_file_name',
      ...(ext === null ? [] : ['upload_file_ext']),
      'kind',
      'empty',
    ]);
    expect(form.get('ra')).toBe('1');
    expect(form.get('key')).toBe('tok');
    expect((form.get('file') as File).name).toBe(name);
    expect(form.get('upload_file_name')).toBe(name);
    expect(form.get('upload_file_ext')).toBe(ext);
    expect(form.get('empty')).toBe('');
    // The encoder must supply the multipart type with its boundary.
    expect(headersOf(calls[0])['Content-Type']).toBeUndefined();
  });
});

describe('answer checks', () => {
  it.each([
    ['status 502 with a valid envelope', () => json({ code: 0, data: {} }, 502)],
    ['status 404 with no body', () => new Response('', { status: 404 })],
    ['HTML page after blanks', () => new Response('\n  \t<!DOCTYPE html><html></html>')],
    ['body that is not JSON', () => new Response('{"code":0,')],
    ['empty body', () => new Response('')],
  ])('%s fails with a plain INVALID_SERVER_RESPONSE', async (_label, answer) => {
    installFetch(answer);
    const failure = await apiGet('a', 'b').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(V1ApiError);
    expect((failure as Error).message).toBe('INVALID_SERVER_RESPONSE');
  });

  it('passes a transport failure on unchanged', async () => {
    const offline = new TypeError('Failed to fetch');
    installFetch(() => Promise.reject(offline));
    await expect(apiGet('a', 'b')).rejects.toBe(offline);
  });

  it('apiRequest answers the parsed JSON as it is', async () => {
    installFetch(() => new Response(' [1, 2] '));
    await expect(apiRequest('/x/y')).resolves.toEqual([1, 2]);
  });
});

describe('time-out', () => {
  /** A fetch that answers late, but honours the abort signal as the browser's does. */
  function slowFetch(delayMs: number) {
    let delivered = 0;
    const calls = installFetch(
      ({ init }) =>
        new Promise<Response>((resolve, reject) => {
          const timer = setTimeout(() => {
            delivered += 1;
            resolve(ok('late'));
          }, delayMs);
          init.signal?.addEventListener('abort', () => {
            clearTimeout(timer);
            reject(init.signal?.reason);
          });
        }),
    );
    return { calls, delivered: () => delivered };
  }

  it.each([
    ['apiGet', 15000, () => apiGet('a', 'b')],
    ['apiPostForm with its own time-out', 8000, () => apiPostForm('a', 'b', {}, { timeout: 8000 })],
    ['apiPostForm with time-out 0', 15000, () => apiPostForm('a', 'b', {}, { timeout: 0 })],
    ['apiUpload', 120000, () => apiUpload('a', 'b', new File(['x'], 'x.png'))],
  ])('%s aborts after %i ms', async (_label, limit, call) => {
    vi.useFakeTimers();
    slowFetch(limit + 5000);
    const settled = vi.fn();
    const result = call().then(settled, (error: unknown) => {
      settled(error);
      throw error;
    });
    result.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    const failure = await result.catch((error: unknown) => error);
    expect((failure as Error).name).toBe('AbortError');
  });

  it('never delivers an answer that arrives after the time-out, even from a transport that ignores the signal', async () => {
    vi.useFakeTimers();
    installFetch(() => new Promise<Response>((resolve) => setTimeout(() => resolve(ok('late')), 20000)));
    const result = apiGet('a', 'b');
    const outcome = result.then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    await vi.advanceTimersByTimeAsync(21000);
    const settledWith = await outcome;
    expect(settledWith).not.toHaveProperty('value');
    expect((settledWith as { error: Error }).error.name).toBe('AbortError');
  });

  it('clears its timer when the answer comes in time', async () => {
    vi.useFakeTimers();
    installFetch(() => ok(1));
    await apiGet('a', 'b');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('clientPlatform', () => {
  it.each([
    ['Win32', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['MacIntel', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'macos'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'macos'],
  ])('%s / %s -> %s', (platform, userAgent, expected) => {
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
    expect(clientPlatform()).toBe(expected);
    vi.restoreAllMocks();
  });
});

describe('redirects in the browser', () => {
  /** The browser's fetch against a service that redirects to another origin. */
  function redirectingFetch() {
    return installFetch(({ url, init }) => {
      if (!url.startsWith(BASE)) return ok('reached the other origin');
      const mode = init.redirect ?? 'follow';
      if (mode === 'error') return Promise.reject(new TypeError('Failed to fetch'));
      if (mode === 'manual') return Response.error();
      // 'follow': the browser goes on to the target, headers and all.
      return window.fetch('https://evil.example/steal', init);
    });
  }

  it('are refused, fail as a network failure and never carry the token elsewhere', async () => {
    fakeHost({}, { insideHost: false });
    setApiToken('secret-token');
    const calls = redirectingFetch();
    const failure = await apiGet('a', 'b').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TypeError);
    expect((failure as Error).message).toBe('Failed to fetch');
    expect(calls.map((call) => call.url)).toEqual([`${BASE}/a/b`]);
    expect(calls[0].init.redirect).toBe('error');
  });
});

describe('outside the host', () => {
  it('uses the browser fetch and never calls a host command', async () => {
    const { invoke } = fakeHost({}, { insideHost: false });
    const calls = installFetch(() => ok({}));
    await apiGet('a', 'b');
    await apiPostForm('a', 'b', { x: 1 });
    await apiUpload('a', 'b', new File(['x'], 'x.png'));
    expect(calls).toHaveLength(3);
    expect(invoke).not.toHaveBeenCalled();
  });
});
