import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiGet, apiUpload, setApiToken } from '@/api/ServiceClient';

interface HostCall {
  command: string;
  args: Record<string, unknown>;
}

function frame(text: string): ArrayBuffer {
  return Uint8Array.from([...new TextEncoder().encode(text), 0]).buffer;
}

const END = Uint8Array.from([1]).buffer;

/** A host whose HTTP commands answer one envelope; reads after the first piece can be held back. */
function installHost(options: { holdSecondRead?: boolean } = {}) {
  const calls: HostCall[] = [];
  const frames: ArrayBuffer[] = [frame('{"code":0,'), frame('"data":{"id":1}}'), END];
  window.__TAMWICK_HOST__ = true;
  window.__TAMWICK_BRIDGE__ = {
    invoke: async (command: string, args: Record<string, unknown> = {}) => {
      calls.push({ command, args });
      switch (command) {
        case 'plugin:http|fetch':
          return 3;
        case 'plugin:http|fetch_send':
          return { status: 200, statusText: 'OK', headers: [], url: 'https://localhost:8443/v1/a/b', rid: 4 };
        case 'plugin:http|fetch_read_body':
          if (options.holdSecondRead && frames.length < 3) return new Promise(() => undefined);
          return frames.shift();
        default:
          return null;
      }
    },
  };
  return calls;
}

beforeEach(() => {
  setApiToken('tok');
});

afterEach(() => {
  delete window.__TAMWICK_HOST__;
  delete window.__TAMWICK_BRIDGE__;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('ServiceClient inside the host', () => {
  it('sends the call through the host HTTP commands, never the browser fetch', async () => {
    const browserFetch = vi.fn();
    vi.stubGlobal('fetch', browserFetch);
    const calls = installHost();
    await expect(apiGet('items', 'items_list', { curpage: 1, keyword: '' })).resolves.toEqual({ id: 1 });
    expect(browserFetch).not.toHaveBeenCalled();
    const config = calls[0].args.clientConfig as { method: string; url: string; headers: Array<[string, string]>; data: unknown };
    expect(config.method).toBe('GET');
    expect(config.url).toBe('https://localhost:8443/v1/items/items_list?curpage=1');
    expect(config.data).toBeNull();
    const headers = new Headers(config.headers);
    expect(headers.get('token')).toBe('tok');
    expect(headers.get('accept')).toBe('application/json');
  });

  it('an upload crosses as multipart bytes with its boundary in the headers', async () => {
    const calls = installHost();
    await apiUpload('upload', 'image', new File(['IMG'], 'Photo.JPG'));
    const config = calls[0].args.clientConfig as { headers: Array<[string, string]>; data: number[] };
    const boundary = /boundary=(.+)$/.exec(new Headers(config.headers).get('content-type') ?? '')?.[1];
    expect(boundary).toBeTruthy();
    const body = new TextDecoder().decode(Uint8Array.from(config.data));
    expect(body).toContain(`--${boundary}`);
    expect(body).toMatch(/name="upload_file_ext"\r\n\r\njpg\r\n/);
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
    expect(calls.map((call) => call.command)).toContain('plugin:http|fetch_cancel_body');
  });
});
