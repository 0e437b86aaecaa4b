import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostFetch, invokeHost, isDesktopHost, openExternalUrl, writeClipboardText } from '@/host/HostBridge';
import type { HostResponseHead } from '@/host/HostBridge';
import { fakeHost, type HostCall, type HostHandler } from '../support/hostBridge';

const URL_OK = 'https://localhost:8443/v1/items/items_list';
const REQUEST_ID = 7;
const BODY_ID = 9;

/** The host's HTTP, clipboard and opener commands, each answering as told. */
function installHost(overrides: Record<string, HostHandler> = {}, frames: unknown[] = [end()]) {
  const pending = [...frames];
  const head: HostResponseHead = {
    status: 200,
    statusText: 'OK',
    headers: [
      ['content-type', 'application/json'],
      ['set-cookie', 'a=1'],
    ],
    url: `${URL_OK}?redirected=1`,
    rid: BODY_ID,
  };
  return fakeHost({
    'plugin:http|fetch': () => REQUEST_ID,
    'plugin:http|fetch_send': () => head,
    'plugin:http|fetch_read_body': () => {
      if (pending.length === 0) throw new Error('read past the end');
      return pending.shift();
    },
    'plugin:http|fetch_cancel': () => null,
    'plugin:http|fetch_cancel_body': () => null,
    'plugin:clipboard-manager|write_text': () => null,
    'plugin:opener|open_url': () => null,
    ...overrides,
  });
}

/** A data frame: the bytes followed by the flag 0, as an ArrayBuffer. */
function piece(bytes: number[] | string): ArrayBuffer {
  const data = typeof bytes === 'string' ? [...new TextEncoder().encode(bytes)] : bytes;
  return Uint8Array.from([...data, 0]).buffer;
}

function end(): ArrayBuffer {
  return Uint8Array.from([1]).buffer;
}

async function bytesOf(response: Response): Promise<number[]> {
  return [...new Uint8Array(await response.arrayBuffer())];
}

/** The headers sent, looked up without regard to case as the host does. */
function sentHeaders(calls: HostCall[]): Headers {
  return new Headers(configOf(calls).headers as Array<[string, string]>);
}

function configOf(calls: HostCall[]): Record<string, unknown> {
  const call = calls.find((c) => c.command === 'plugin:http|fetch');
  return call?.args.clientConfig as Record<string, unknown>;
}

afterEach(() => vi.restoreAllMocks());

/** Lets queued promise callbacks run. */
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('hostFetch request configuration', () => {
  it('sends method, url, headers and body bytes, and the client settings taken out of init', async () => {
    const host = installHost();
    await hostFetch(URL_OK, {
      method: 'post',
      headers: { Accept: 'application/json', token: 'tok' },
      body: '{"a":"한"}',
      maxRedirections: 3,
      connectTimeout: 500,
      proxy: { all: 'http://proxy:1' },
      danger: { acceptInvalidCerts: false },
    });
    expect(configOf(host.calls())).toEqual({
      method: 'POST',
      url: URL_OK,
      headers: expect.any(Array),
      data: new TextEncoder().encode('{"a":"한"}'),
      maxRedirections: 3,
      connectTimeout: 500,
      proxy: { all: 'http://proxy:1' },
      danger: { acceptInvalidCerts: false },
    });
    const headers = sentHeaders(host.calls());
    expect(headers.get('accept')).toBe('application/json');
    expect(headers.get('token')).toBe('tok');
    expect(headers.get('content-type')).toMatch(/^text\/plain/);
    expect(host.commands().slice(0, 2)).toEqual(['plugin:http|fetch', 'plugin:http|fetch_send']);
    expect(host.calls()[1].args).toEqual({ rid: REQUEST_ID });
  });

  it.each([
    ['a GET', {}],
    ['a POST with empty text', { method: 'POST', body: '' }],
  ])('%s sends data null', async (_label, init) => {
    const host = installHost();
    await hostFetch(URL_OK, init);
    expect(configOf(host.calls()).data).toBeNull();
  });

  it('encodes a form data body as multipart with its boundary in the content type', async () => {
    // A fixed draw, so that the boundary is known in advance.
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
      new Uint8Array(array!.buffer, array!.byteOffset, array!.byteLength).fill(0xab);
      return array;
    });
    const boundary = `----TamwickFormBoundary${'ab'.repeat(12)}`;
    const host = installHost();
    const form = new FormData();
    form.append('ra', '1');
    form.append('file', new File(['PNGDATA'], 'a.png', { type: 'image/png' }));
    await hostFetch(URL_OK, { method: 'POST', headers: { Accept: 'application/json' }, body: form });
    expect(sentHeaders(host.calls()).get('content-type')).toBe(`multipart/form-data; boundary=${boundary}`);
    expect(await (configOf(host.calls()).data as Blob).text()).toBe(
      `--${boundary}\r\nContent-Disposition: form-data; name="ra"\r\n\r\n1\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="a.png"\r\n` +
        `Content-Type: image/png\r\n\r\nPNGDATA\r\n--${boundary}--\r\n`,
    );
  });

  it('keeps a content type given in init over the one the request object would choose', async () => {
    const host = installHost();
    const headers = new Headers({ 'Content-Type': 'application/x-www-form-urlencoded' });
    await hostFetch(URL_OK, { method: 'POST', headers, body: 'ra=1' });
    const sent = (configOf(host.calls()).headers as Array<[string, string]>).filter(
      ([name]) => name.toLowerCase() === 'content-type',
    );
    expect(sent.map(([, value]) => value)).toEqual(['application/x-www-form-urlencoded']);
  });
});

describe('hostFetch response', () => {
  it('streams the frames, passing a piece whose last data byte is 1 intact', async () => {
    installHost({}, [piece([65, 1]), piece([1]), piece([]), piece([0, 0, 66]), end()]);
    const response = await hostFetch(URL_OK);
    expect(await bytesOf(response)).toEqual([65, 1, 1, 0, 0, 66]);
  });

  it.each([
    ['an ArrayBuffer', (bytes: number[]) => Uint8Array.from(bytes).buffer],
    ['a typed array view with an offset', (bytes: number[]) => Uint8Array.from([99, 99, ...bytes]).subarray(2)],
    ['a plain number list', (bytes: number[]) => bytes],
  ])('accepts frames as %s', async (_label, make) => {
    installHost({}, [make([104, 105, 0]), make([33, 0]), make([1])]);
    expect(await (await hostFetch(URL_OK)).text()).toBe('hi!');
  });

  it('ends at the flag 1 and ignores bytes before it', async () => {
    const host = installHost({}, [piece('ok'), Uint8Array.from([120, 121, 1]).buffer, piece('never')]);
    expect(await (await hostFetch(URL_OK)).text()).toBe('ok');
    expect(host.commands().filter((c) => c === 'plugin:http|fetch_read_body')).toHaveLength(2);
  });

  it('decodes UTF-8 split across frames', async () => {
    const bytes = [...new TextEncoder().encode('首尔')];
    installHost({}, [piece(bytes.slice(0, 2)), piece(bytes.slice(2)), end()]);
    expect(await (await hostFetch(URL_OK)).text()).toBe('首尔');
  });

  it('reads a whole body once, past a stream someone holds or a clone shares, as fetch does', async () => {
    const frames = () => [piece('{"a":'), piece('[1]}'), end()];
    installHost({}, frames());
    const read = await hostFetch(URL_OK);
    expect(await read.json()).toEqual({ a: [1] });
    expect(read.bodyUsed).toBe(true);
    await expect(read.text()).rejects.toThrow();

    // A stream somebody holds is theirs.
    installHost({}, frames());
    const held = await hostFetch(URL_OK);
    const reader = held.body!.getReader();
    await expect(held.arrayBuffer()).rejects.toThrow();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('{"a":');

    // A clone and its original both get the whole body.
    installHost({}, frames());
    const original = await hostFetch(URL_OK);
    const copy = original.clone();
    expect(await Promise.all([original.text(), copy.text()])).toEqual(['{"a":[1]}', '{"a":[1]}']);
  });

  it('fixes url and headers read-only, also on a clone', async () => {
    installHost({}, [piece('{}'), end()]);
    const response = await hostFetch(URL_OK);
    expect(response.status).toBe(200);
    expect(response.statusText).toBe('OK');
    expect(response.url).toBe(`${URL_OK}?redirected=1`);
    expect(response.headers.get('content-type')).toBe('application/json');
    expect(() => {
      (response as { url: string }).url = 'https://elsewhere.example/';
    }).toThrow(TypeError);
    expect(() => {
      (response as { headers: Headers }).headers = new Headers();
    }).toThrow(TypeError);
    const copy = response.clone();
    expect(copy.url).toBe(`${URL_OK}?redirected=1`);
    expect(copy.headers.get('content-type')).toBe('application/json');
    expect(() => {
      (copy as { url: string }).url = '';
    }).toThrow(TypeError);
    expect(copy.clone().url).toBe(`${URL_OK}?redirected=1`);
    expect(await copy.text()).toBe('{}');
    expect(await response.text()).toBe('{}');
  });

  it.each([101, 103, 204, 205, 304])('status %i has no body and reads as empty text', async (status) => {
    const host = installHost({
      'plugin:http|fetch_send': () => ({ status, statusText: '', headers: [], url: URL_OK, rid: BODY_ID }),
    });
    const response = await hostFetch(URL_OK);
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(response.clone().status).toBe(status);
    expect(await response.text()).toBe('');
    expect(host.commands()).not.toContain('plugin:http|fetch_read_body');
  });

  it('answers a failure status as a response', async () => {
    installHost(
      {
        'plugin:http|fetch_send': () => ({
          status: 502,
          statusText: 'Bad Gateway',
          headers: [],
          url: URL_OK,
          rid: BODY_ID,
        }),
      },
      [piece('<html>'), end()],
    );
    const response = await hostFetch(URL_OK);
    expect([response.status, response.ok, await response.text()]).toEqual([502, false, '<html>']);
  });

  it('fails the body with the read error and releases the body', async () => {
    const host = installHost({}, [piece('par')]);
    const response = await hostFetch(URL_OK);
    await expect(response.text()).rejects.toThrow('read past the end');
    await flush();
    expect(host.calls().at(-1)).toEqual({ command: 'plugin:http|fetch_cancel_body', args: { rid: BODY_ID } });
  });

  it('fails the body on an empty frame instead of reading forever', async () => {
    const host = installHost({}, [new ArrayBuffer(0)]);
    await expect((await hostFetch(URL_OK)).text()).rejects.toThrow(/empty response body frame/);
    expect(host.commands()).toContain('plugin:http|fetch_cancel_body');
  });

  it('releases the body when the reader cancels', async () => {
    const host = installHost({}, [piece('a'), piece('b'), end()]);
    const reader = (await hostFetch(URL_OK)).body!.getReader();
    await reader.read();
    await reader.cancel();
    expect(host.calls().at(-1)).toEqual({ command: 'plugin:http|fetch_cancel_body', args: { rid: BODY_ID } });
  });

  it('passes a send failure on unchanged', async () => {
    installHost({
      'plugin:http|fetch_send': () => {
        throw 'error sending request: connection refused';
      },
    });
    await expect(hostFetch(URL_OK)).rejects.toBe('error sending request: connection refused');
  });
});

describe('hostFetch abort', () => {
  it('fails before configuring when the signal is already aborted', async () => {
    const host = installHost();
    await expect(hostFetch(URL_OK, { signal: AbortSignal.abort() })).rejects.toThrow('Request cancelled');
    expect(host.calls()).toEqual([]);
  });

  it('after configuring: sends the cancel without waiting for it and fails at once', async () => {
    const abort = new AbortController();
    const host = installHost({
      'plugin:http|fetch': () => {
        abort.abort();
        return REQUEST_ID;
      },
      // The host never answers this cancel: hostFetch must not wait for it.
      'plugin:http|fetch_cancel': () => new Promise(() => undefined),
    });
    await expect(hostFetch(URL_OK, { signal: abort.signal })).rejects.toThrow('Request cancelled');
    expect(host.commands()).toEqual(['plugin:http|fetch', 'plugin:http|fetch_cancel']);
    expect(host.calls()[1].args).toEqual({ rid: REQUEST_ID });
  });

  it('during the send: cancels the request and fails with the client error', async () => {
    const abort = new AbortController();
    let failSend: (reason: unknown) => void = () => undefined;
    const host = installHost({
      'plugin:http|fetch_send': () => new Promise((_resolve, reject) => (failSend = reject)),
      'plugin:http|fetch_cancel': () => {
        failSend('request cancelled by the client');
        return null;
      },
    });
    const result = hostFetch(URL_OK, { signal: abort.signal });
    await flush();
    abort.abort();
    await expect(result).rejects.toBe('request cancelled by the client');
    expect(host.calls().find((c) => c.command === 'plugin:http|fetch_cancel')?.args).toEqual({ rid: REQUEST_ID });
  });

  it('during the body read: fails with "Request cancelled" and releases the body', async () => {
    const abort = new AbortController();
    let reads = 0;
    const host = installHost({
      'plugin:http|fetch_read_body': () => (++reads === 1 ? piece('{"co') : new Promise(() => undefined)),
    });
    const response = await hostFetch(URL_OK, { signal: abort.signal });
    const text = response.text();
    await flush();
    abort.abort();
    await expect(text).rejects.toThrow('Request cancelled');
    await flush();
    const bodyCancels = host.calls().filter((c) => c.command === 'plugin:http|fetch_cancel_body');
    expect(bodyCancels).toEqual([{ command: 'plugin:http|fetch_cancel_body', args: { rid: BODY_ID } }]);
    // The request id was spent by the send; only the body is cancelled.
    expect(host.commands()).not.toContain('plugin:http|fetch_cancel');
  });

  it('when the abort came while the head was on its way, the body fails at once', async () => {
    const abort = new AbortController();
    const host = installHost({
      'plugin:http|fetch_send': () => {
        abort.abort();
        return { status: 200, statusText: 'OK', headers: [], url: URL_OK, rid: BODY_ID };
      },
    });
    const response = await hostFetch(URL_OK, { signal: abort.signal });
    await expect(response.text()).rejects.toThrow('Request cancelled');
    expect(host.commands()).toContain('plugin:http|fetch_cancel_body');
    expect(host.commands()).not.toContain('plugin:http|fetch_read_body');
  });
});

describe('clipboard and links', () => {
  it('send only the given arguments', async () => {
    const host = installHost();
    await writeClipboardText('https://tamwick.example/item/1');
    await openExternalUrl('https://tamwick.example/terms');
    expect(host.calls()).toEqual([
      { command: 'plugin:clipboard-manager|write_text', args: { text: 'https://tamwick.example/item/1' } },
      { command: 'plugin:opener|open_url', args: { url: 'https://tamwick.example/terms' } },
    ]);
  });

  it('pass the host failure on', async () => {
    installHost({
      'plugin:opener|open_url': () => {
        throw 'not allowed by the opener scope';
      },
    });
    await expect(openExternalUrl('file:///etc/passwd')).rejects.toBe('not allowed by the opener scope');
  });
});

describe('outside the host', () => {
  it('isDesktopHost is false without the marker', () => {
    expect(isDesktopHost()).toBe(false);
    window.__TAMWICK_HOST__ = true;
    expect(isDesktopHost()).toBe(true);
  });

  it.each([
    ['no marker and no bridge', false],
    ['the marker without a bridge', true],
  ])('with %s a command fails at once with a clear error', async (_case, marker) => {
    if (marker) window.__TAMWICK_HOST__ = true;
    for (const call of [() => invokeHost('load_auth_session'), () => hostFetch(URL_OK)]) {
      const failure = await call().catch((error: unknown) => error);
      expect(failure).toBeInstanceOf(Error);
      expect((failure as Error).message).toBe('desktop host bridge is not available');
    }
  });
});
