import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGet, apiUpload, setApiToken } from '@/api/ServiceClient';
import { fakeHost } from '../support/hostBridge';

function frame(text: string): ArrayBuffer {
  return Uint8Array.from([...new TextEncoder().encode(text), 0]).buffer;
}

const END = Uint8Array.from([1]).buffer;

/** A host whose HTTP commands answer one envelope; reads after the first piece can be held back. */
function installHost(options: { holdSecondRead?: boolean } = {}) {
  const frames: ArrayBuffer[] = [frame('{"code":0,'), frame('"data":{"id":1}}'), END];
  const host = fakeHost({
    'plugin:http|fetch': () => 3,
    'plugin:http|fetch_send': () => ({
      status: 200,
      statusText: 'OK',
      headers: [],
      url: 'https://localhost:8443/v1/a/b',
      rid: 4,
    }),
    'plugin:http|fetch_read_body': () => {
      if (options.holdSecondRead && frames.length < 3) return new Promise(() => undefined);
      return frames.shift();
    },
    'plugin:http|fetch_cancel': () => null,
    'plugin:http|fetch_cancel_body': () => null,
  });
  return host.calls;
}

beforeEach(() => {
  setApiToken('tok');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('ServiceClient inside the host', () => {
  it('sends the call through the host HTTP commands, never the browser fetch', async () => {
    const browserFetch = vi.fn();
    vi.stubGlobal('fetch', browserFetch);
    const calls = installHost();
    await expect(apiGet('items', 'items_list', { curpage: 1, keyword: '' })).resolves.toEqual({ id: 1 });
    expect(browserFetch).not.toHaveBeenCalled();
    const config = calls()[0].args.clientConfig as {
      method: string;
      url: string;
      headers: Array<[string, string]>;
      data: unknown;
    };
    expect(config.method).toBe('GET');
    expect(config.url).toBe('https://localhost:8443/v1/items/items_list?curpage=1');
    expect(config.data).toBeNull();
    const headers = new Headers(config.headers);
    expect(headers.get('token')).toBe('tok');
    expect(headers.get('accept')).toBe('application/json');
  });

  it('an upload crosses as a multipart body with its boundary in the headers', async () => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
      new Uint8Array(array!.buffer, array!.byteOffset, array!.byteLength).fill(0x0f);
      return array;
    });
    const boundary = `----TamwickFormBoundary${'0f'.repeat(12)}`;
    const calls = installHost();
    await apiUpload('upload', 'image', new File(['IMG'], 'Photo.JPG'));
    const config = calls()[0].args.clientConfig as { headers: Array<[string, string]>; data: Blob };
    expect(new Headers(config.headers).get('content-type')).toBe(`multipart/form-data; boundary=${boundary}`);
    const field = (name: string, value: string) =>
      `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`;
    expect(await config.data.text()).toBe(
      field('ra', '1') +
        field('key', 'tok') +
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="Photo.JPG"\r\n` +
        `Content-Type: application/octet-stream\r\n\r\nIMG\r\n` +
        field('upload_file_name', 'Photo.JPG') +
        field('upload_file_ext', 'jpg') +
        `--${boundary}--\r\n`,
    );
  });

  it('a time-out during the body read fails with "Request cancelled" and releases the body', async () => {
    vi.useFakeTimers();
    const calls = installHost({ holdSecondRead: true });
    const outcome = apiGet('a', 'b').then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    await vi.advanceTimersByTimeAsync(15000);
    const settled = await outcome;
    expect(settled).not.toHaveProperty('value');
    // happy-dom wraps a stream failure in its own message; a browser passes it through.
    expect((settled as { error: Error }).error.message).toContain('Request cancelled');
    expect(calls().map((call) => call.command)).toContain('plugin:http|fetch_cancel_body');
  });
});
