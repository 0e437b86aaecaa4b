// The web's fetch, carried out by the host's HTTP client through its HTTP commands.

import { HostCommand, fireAndForget, invokeHost } from './hostCall';
import { encodeMultipart } from './multipartBody';

/** The message with which hostFetch reports an abort. */
export const REQUEST_CANCELLED = 'Request cancelled';

export interface HostProxyConfig {
  all?: string | { url: string; basicAuth?: { username: string; password: string } };
  http?: string | { url: string; basicAuth?: { username: string; password: string } };
  https?: string | { url: string; basicAuth?: { username: string; password: string } };
}

export interface HostDangerSettings {
  acceptInvalidCerts?: boolean;
  acceptInvalidHostnames?: boolean;
}

/** The client settings that travel beside the request; the page never sets them. */
export interface HostClientSettings {
  maxRedirections?: number;
  connectTimeout?: number;
  proxy?: HostProxyConfig;
  danger?: HostDangerSettings;
}

export type HostFetchInit = RequestInit & HostClientSettings;

export interface HostRequestConfig extends HostClientSettings {
  method: string;
  url: string;
  headers: Array<[string, string]>;
  /**
   * The body's bytes, or null for none. The bridge carries a typed array as bytes, and a Blob
   * (an encoded form) as its bytes without reading them into the page.
   */
  data: Uint8Array | Blob | number[] | null;
}

export interface HostResponseHead {
  status: number;
  statusText: string;
  headers: Array<[string, string]>;
  url: string;
  rid: number;
}

/** A body frame as the bridge may hand it over. */
export type HostBodyFrame = ArrayBuffer | ArrayBufferView | readonly number[];

const NO_BODY_STATUSES: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);

function cancelledError(): Error {
  return new Error(REQUEST_CANCELLED);
}

function frameBytes(frame: unknown): Uint8Array {
  if (frame instanceof ArrayBuffer) return new Uint8Array(frame);
  if (ArrayBuffer.isView(frame)) {
    return new Uint8Array(frame.buffer, frame.byteOffset, frame.byteLength);
  }
  if (Array.isArray(frame)) return Uint8Array.from(frame as number[]);
  throw new Error('invalid response body frame from the host');
}

function isResponseHead(value: unknown): value is HostResponseHead {
  if (typeof value !== 'object' || value === null) return false;
  const head = value as Record<string, unknown>;
  return (
    typeof head.status === 'number' &&
    typeof head.rid === 'number' &&
    typeof head.url === 'string' &&
    Array.isArray(head.headers)
  );
}

/**
 * A stream that pulls the body from the host one frame at a time. The last byte of a frame is a
 * flag: 1 ends the body, anything else means the bytes before it are the next piece.
 */
function hostBodyStream(rid: number, signal: AbortSignal | null | undefined): ReadableStream<Uint8Array> {
  let finished = false;
  let onAbort: (() => void) | null = null;

  const finish = (): void => {
    finished = true;
    if (onAbort && signal) signal.removeEventListener('abort', onAbort);
    onAbort = null;
  };
  const releaseBody = (): void => fireAndForget(HostCommand.httpFetchCancelBody, { rid });

  return new ReadableStream<Uint8Array>({
    start(controller) {
      if (!signal) return;
      const abortRead = (): void => {
        if (finished) return;
        finish();
        controller.error(cancelledError());
        releaseBody();
      };
      // The time-out may have fired while the head was on its way back.
      if (signal.aborted) {
        abortRead();
        return;
      }
      onAbort = abortRead;
      signal.addEventListener('abort', abortRead);
    },
    async pull(controller) {
      let bytes: Uint8Array;
      try {
        bytes = frameBytes(await invokeHost<unknown>(HostCommand.httpFetchReadBody, { rid }));
        if (bytes.length === 0) throw new Error('empty response body frame from the host');
      } catch (error) {
        if (finished) return;
        finish();
        controller.error(error);
        releaseBody();
        return;
      }
      if (finished) return; // aborted while this frame was on its way
      if (bytes[bytes.length - 1] === 1) {
        finish();
        controller.close();
        return;
      }
      // Each frame is a fresh buffer of its own: the piece is passed on without a copy.
      controller.enqueue(bytes.subarray(0, bytes.length - 1));
    },
    cancel() {
      if (finished) return;
      finish();
      releaseBody();
    },
  });
}

/**
 * Builds the response the page sees. The constructor refuses 1xx statuses, so those are carried
 * as fixed properties; url and headers are always fixed read-only, on every clone as well.
 */
function makeResponse(body: ReadableStream<Uint8Array> | null, head: HostResponseHead): Response {
  const constructible = head.status >= 200 && head.status <= 599;
  const status = constructible ? head.status : 200;
  let response: Response;
  try {
    response = new Response(body, { status, statusText: head.statusText });
  } catch {
    // A reason phrase the constructor does not accept is not worth failing the request over.
    response = new Response(body, { status });
  }

  const headers = new Headers();
  for (const pair of head.headers) {
    if (!Array.isArray(pair) || pair.length < 2) continue;
    try {
      headers.append(String(pair[0]), String(pair[1]));
    } catch {
      // A header the page's Headers cannot hold is left out rather than losing the answer.
    }
  }
  const fixed = { enumerable: true, writable: false, configurable: false } as const;
  const properties: PropertyDescriptorMap = {
    url: { ...fixed, value: head.url },
    headers: { ...fixed, value: headers },
  };
  if (!constructible) {
    properties.status = { ...fixed, value: head.status };
    properties.ok = { ...fixed, value: false };
    properties.statusText = { ...fixed, value: head.statusText };
  }
  return fixProperties(response, properties);
}

function fixProperties(response: Response, properties: PropertyDescriptorMap): Response {
  const cloneOriginal = response.clone.bind(response);
  Object.defineProperties(response, {
    ...properties,
    clone: { value: (): Response => fixProperties(cloneOriginal(), properties) },
  });
  return response;
}

/** A request's body as bytes; null when it has none. */
async function bodyBytesOf(request: Request): Promise<Uint8Array | null> {
  const bytes = new Uint8Array(await request.arrayBuffer());
  return bytes.length > 0 ? bytes : null;
}

/**
 * The web's fetch, carried out by the host's HTTP client: the request is configured, sent, and
 * its body read frame by frame through the host's HTTP commands.
 */
export async function hostFetch(input: RequestInfo | URL, init: HostFetchInit = {}): Promise<Response> {
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw cancelledError();

  const { maxRedirections, connectTimeout, proxy, danger, ...requestInit } = init;

  const headers = init.headers instanceof Headers ? init.headers : new Headers(init.headers ?? undefined);
  // Forms are encoded here (see multipartBody.ts); everything else as the web view encodes it.
  const form = init.body instanceof FormData ? encodeMultipart(init.body) : null;
  if (form && !headers.has('content-type')) headers.set('content-type', form.contentType);
  // A form is encoded already: the request object only lends its method, URL and headers, and
  // an upload is not read back out of it.
  const request = new Request(input, form ? { ...requestInit, body: undefined } : requestInit);
  if (form && (request.method === 'GET' || request.method === 'HEAD')) {
    throw new TypeError(`a ${request.method} request cannot have a body`);
  }
  const data = form ? form.body : await bodyBytesOf(request);

  // The request object knows what the page did not say, such as the multipart boundary.
  request.headers.forEach((value, name) => {
    if (!headers.has(name)) headers.set(name, value);
  });
  const headerPairs: Array<[string, string]> = [];
  headers.forEach((value, name) => headerPairs.push([name, String(value)]));

  if (signal?.aborted) throw cancelledError();

  const clientConfig: HostRequestConfig = {
    method: request.method,
    url: request.url,
    headers: headerPairs,
    data,
    maxRedirections,
    connectTimeout,
    proxy,
    danger,
  };
  const rid = await invokeHost<number>(HostCommand.httpFetch, { clientConfig });

  const cancelRequest = (): void => fireAndForget(HostCommand.httpFetchCancel, { rid });
  if (signal?.aborted) {
    cancelRequest();
    throw cancelledError();
  }
  signal?.addEventListener('abort', cancelRequest, { once: true });

  let head: unknown;
  try {
    head = await invokeHost<unknown>(HostCommand.httpFetchSend, { rid });
  } finally {
    // Once sent the request id is spent; a later cancel belongs to the body instead.
    signal?.removeEventListener('abort', cancelRequest);
  }
  if (!isResponseHead(head)) throw new Error('invalid response head from the host');

  const body = NO_BODY_STATUSES.has(head.status) ? null : hostBodyStream(head.rid, signal);
  return makeResponse(body, head);
}
