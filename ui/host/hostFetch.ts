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
 * A response body that the host hands over one frame at a time. The last byte of a frame is a
 * flag: 1 ends the body, anything else means the bytes before it are the next piece. It is read
 * either through its stream (the response's body, and whatever reads through it), or whole by
 * the response's own readers, which skip the stream and the engine's copies around it and join
 * the pieces into one buffer (see wholeBodyReaders).
 */
interface HostBody {
  stream: ReadableStream<Uint8Array>;
  /** Every piece up to the end, in one buffer; fails as a read of the stream would. */
  readWhole(): Promise<Uint8Array>;
}

function hostBody(rid: number, signal: AbortSignal | null | undefined): HostBody {
  let finished = false;
  let failure: unknown = null;
  // Fails the read in flight, if any, when the body fails meanwhile (an abort).
  let failWaiting: ((error: unknown) => void) | null = null;

  const finish = (): void => {
    finished = true;
    signal?.removeEventListener('abort', onAbort);
  };
  const fail = (error: unknown): void => {
    if (finished) return;
    finish();
    failure = error;
    fireAndForget(HostCommand.httpFetchCancelBody, { rid });
    failWaiting?.(error);
  };
  const onAbort = (): void => fail(cancelledError());
  // The time-out may have fired while the head was on its way back.
  if (signal?.aborted) onAbort();
  else signal?.addEventListener('abort', onAbort);

  const readFrame = (): Promise<unknown> => {
    const frame = invokeHost<unknown>(HostCommand.httpFetchReadBody, { rid });
    if (!signal) return frame;
    return new Promise((resolve, reject) => {
      failWaiting = reject;
      frame.then(resolve, reject);
    });
  };

  /** The next piece; null once the body has ended (or was let go of). */
  const next = async (): Promise<Uint8Array | null> => {
    if (failure !== null) throw failure;
    if (finished) return null;
    let bytes: Uint8Array;
    try {
      bytes = frameBytes(await readFrame());
      if (bytes.length === 0) throw new Error('empty response body frame from the host');
    } catch (error) {
      fail(error);
      throw failure ?? error;
    } finally {
      failWaiting = null;
    }
    // Aborted or let go of while this frame was on its way.
    if (failure !== null) throw failure;
    if (finished) return null;
    if (bytes[bytes.length - 1] === 1) {
      finish();
      return null;
    }
    // Each frame is a fresh buffer of its own: the piece is passed on without a copy.
    return bytes.subarray(0, bytes.length - 1);
  };

  const stream = new ReadableStream<Uint8Array>(
    {
      async pull(controller) {
        let piece: Uint8Array | null;
        try {
          piece = await next();
        } catch (error) {
          controller.error(error);
          return;
        }
        if (piece === null) controller.close();
        else controller.enqueue(piece);
      },
      cancel() {
        if (finished) return;
        finish();
        fireAndForget(HostCommand.httpFetchCancelBody, { rid });
      },
    },
    // Nothing is read before someone asks.
    { highWaterMark: 0 },
  );

  const readWhole = async (): Promise<Uint8Array> => {
    const pieces: Uint8Array[] = [];
    let size = 0;
    for (let piece = await next(); piece !== null; piece = await next()) {
      pieces.push(piece);
      size += piece.length;
    }
    if (pieces.length === 1) return pieces[0];
    const whole = new Uint8Array(size);
    let at = 0;
    for (const piece of pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  };

  return { stream, readWhole };
}

/** The bytes in an ArrayBuffer of their own size (copied only when they are a part of one). */
function bufferOf(bytes: Uint8Array): ArrayBuffer {
  const { buffer, byteOffset, byteLength } = bytes;
  if (byteOffset === 0 && byteLength === buffer.byteLength && buffer instanceof ArrayBuffer) return buffer;
  return bytes.slice().buffer;
}

/**
 * The response's readers of its whole body: they lock its stream, so nothing else reads it,
 * read the host's frames directly and join them once, and the body counts as used. A body someone has started to read, or that a clone shares, is read through its
 * stream by the engine's own reader, with the engine's own failure when it cannot be read.
 */
function wholeBodyReaders(response: Response, body: HostBody, shared: { cloned: boolean }): PropertyDescriptorMap {
  const own = Response.prototype;
  const engineBodyUsed = Object.getOwnPropertyDescriptor(own, 'bodyUsed')?.get;
  let used = false;
  let assigned = false;
  const whole = async <T>(make: (bytes: Uint8Array) => T, engine: () => Promise<T>): Promise<T> => {
    const stream = response.body;
    if (shared.cloned || !stream || stream.locked || response.bodyUsed) return engine();
    used = true;
    const reader = stream.getReader();
    try {
      return make(await body.readWhole());
    } finally {
      reader.cancel().catch(() => undefined);
    }
  };
  const text = (bytes: Uint8Array): string => new TextDecoder().decode(bytes);
  const readers: PropertyDescriptorMap = {
    // Whether the engine keeps the flag behind a getter or sets it as a field of its own.
    bodyUsed: {
      get: () => used || assigned || Boolean(engineBodyUsed?.call(response)),
      set: (value: boolean) => {
        assigned = value;
      },
    },
    arrayBuffer: { value: () => whole(bufferOf, () => own.arrayBuffer.call(response)) },
    text: { value: () => whole(text, () => own.text.call(response)) },
    json: {
      value: () =>
        whole(
          (bytes) => JSON.parse(text(bytes)) as unknown,
          () => own.json.call(response),
        ),
    },
  };
  if (typeof own.bytes === 'function') {
    readers.bytes = {
      value: () =>
        whole(
          (bytes) => bytes,
          () => own.bytes.call(response),
        ),
    };
  }
  return readers;
}

/**
 * Builds the response the page sees. The constructor refuses 1xx statuses, so those are carried
 * as fixed properties; url and headers are always fixed read-only, on every clone as well.
 */
function makeResponse(body: HostBody | null, head: HostResponseHead): Response {
  const constructible = head.status >= 200 && head.status <= 599;
  const status = constructible ? head.status : 200;
  const stream = body ? body.stream : null;
  let response: Response;
  try {
    response = new Response(stream, { status, statusText: head.statusText });
  } catch {
    // A reason phrase the constructor does not accept is not worth failing the request over.
    response = new Response(stream, { status });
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
  const shared = { cloned: false };
  if (body) Object.defineProperties(response, wholeBodyReaders(response, body, shared));
  return fixProperties(response, properties, shared);
}

/** Fixes the properties on the response and on every clone; a clone's body is read as a stream. */
function fixProperties(response: Response, properties: PropertyDescriptorMap, shared: { cloned: boolean }): Response {
  const cloneOriginal = response.clone.bind(response);
  Object.defineProperties(response, {
    ...properties,
    clone: {
      value: (): Response => {
        // A clone tees the stream: from now on both read through it.
        shared.cloned = true;
        return fixProperties(cloneOriginal(), properties, shared);
      },
    },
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

  const body = NO_BODY_STATUSES.has(head.status) ? null : hostBody(head.rid, signal);
  return makeResponse(body, head);
}
