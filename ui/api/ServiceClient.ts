// The one road to the service: builds /v1/{controller}/{method} requests, attaches the session
// token, sends them through the host's HTTP client inside the desktop host (its URL scope and
// cookie store) or the browser's fetch outside it, and unwraps the answer's envelope.

import { hostFetch, isDesktopHost, REQUEST_CANCELLED } from '@/host/HostBridge';
import { INVALID_SERVER_RESPONSE, unwrapEnvelope, unwrapPage } from '@/api/envelope';
import type { ApiPage } from '@/api/envelope';
import { defineModuleState } from '@/state/moduleState';

export { V1ApiError, unwrapEnvelope, unwrapPage } from '@/api/envelope';
export type { ApiPage } from '@/api/envelope';

export type ApiParamValue = string | number | boolean | null | undefined;
export type ApiParams = Readonly<Record<string, ApiParamValue>>;
export type ApiBody = URLSearchParams | FormData | string;

export interface ApiRequestOptions {
  method?: string;
  query?: ApiParams;
  body?: ApiBody;
  /** false leaves the token header out. */
  auth?: boolean;
  /** Milliseconds; 0 or missing means the default. */
  timeout?: number;
}

export interface ApiPostFormOptions {
  auth?: boolean;
  timeout?: number;
}

export const DEFAULT_TIMEOUT_MS = 15000;
export const UPLOAD_TIMEOUT_MS = 120000;

function loadApiBase(): string {
  const origin = String(import.meta.env.VITE_SERVICE_ORIGIN ?? '').replace(/\/+$/, '');
  return `${origin}/v1`.replace(/\/+$/, '');
}

const API_BASE = loadApiBase();

/** The session token sent with every call; only the auth store sets it. Empty: nobody. */
const held = defineModuleState(() => ({ token: '' }));

/** Holds the session token for later calls; the empty string means nobody is signed in. */
export function setApiToken(token: string): void {
  held.token = typeof token === 'string' ? token.trim() : '';
}

export function currentApiToken(): string {
  return held.token;
}

export function apiBase(): string {
  return API_BASE;
}

export function apiPath(controller: string, method: string): string {
  return `/${encodeURIComponent(controller)}/${encodeURIComponent(method)}`;
}

/** The base, the path and every query parameter that has a value (empty text counts as none). */
export function buildApiUrl(path: string, query: ApiParams = {}): string {
  const url = new URL(API_BASE + (path.startsWith('/') ? path : `/${path}`));
  for (const [name, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === '') continue;
    url.searchParams.set(name, String(value));
  }
  return url.toString();
}

/** "windows" or "macos", as the sign-in calls report the client. */
export function clientPlatform(): 'windows' | 'macos' {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  const seen = `${nav?.platform ?? ''} ${nav?.userAgent ?? ''}`.toLowerCase();
  return seen.includes('win') ? 'windows' : 'macos';
}

function requestHeaders(body: ApiBody | undefined, auth: boolean): Record<string, string> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (auth && held.token !== '') headers.token = held.token;
  // A multipart body gets its type (with the boundary) from the encoder.
  if (typeof body === 'string') {
    headers['Content-Type'] = 'application/json';
  } else if (body instanceof URLSearchParams) {
    headers['Content-Type'] = 'application/x-www-form-urlencoded';
  }
  return headers;
}

function invalidResponse(): Error {
  return new Error(INVALID_SERVER_RESPONSE);
}

/** Performs one exchange and answers the parsed JSON of the answer. */
export async function apiRequest(path: string, options: ApiRequestOptions = {}): Promise<unknown> {
  const timeout = options.timeout && options.timeout > 0 ? options.timeout : DEFAULT_TIMEOUT_MS;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeout);
  const inHost = isDesktopHost();
  // A transport that answers after the time-out must not have its answer delivered.
  const throwIfTimedOut = (): void => {
    if (!controller.signal.aborted) return;
    throw inHost ? new Error(REQUEST_CANCELLED) : controller.signal.reason;
  };

  try {
    const init: RequestInit = {
      method: options.method ?? 'GET',
      headers: requestHeaders(options.body, options.auth !== false),
      body: options.body,
      signal: controller.signal,
    };
    const url = buildApiUrl(path, options.query);
    // The service answers envelopes, never redirects: the browser's fetch must not carry the
    // token header to wherever a redirect points. A refused redirect fails as the network does.
    const response = inHost ? await hostFetch(url, init) : await window.fetch(url, { ...init, redirect: 'error' });
    const text = await response.text();
    throwIfTimedOut();

    const ok = response.status >= 200 && response.status <= 299;
    if (!ok || text.trim().startsWith('<')) throw invalidResponse();
    try {
      return JSON.parse(text) as unknown;
    } catch {
      throw invalidResponse();
    }
  } finally {
    clearTimeout(timer);
  }
}

function formBody(params: ApiParams, sendKey: boolean): URLSearchParams {
  const form = new URLSearchParams();
  form.set('ra', '1');
  if (sendKey && held.token !== '') form.set('key', held.token);
  for (const [name, value] of Object.entries(params)) {
    if (value === null || value === undefined) continue;
    form.append(name, String(value));
  }
  return form;
}

/** The extension the service files an upload under; undefined when the name ends with ".". */
export function uploadFileExt(fileName: string): string | undefined {
  const ext = fileName.slice(fileName.lastIndexOf('.') + 1).toLowerCase();
  return ext === '' ? undefined : ext;
}

export async function apiGet<T = unknown>(controller: string, method: string, query: ApiParams = {}): Promise<T> {
  return unwrapEnvelope<T>(await apiRequest(apiPath(controller, method), { query }));
}

export async function apiGetPage<T = unknown>(
  controller: string,
  method: string,
  query: ApiParams = {},
): Promise<ApiPage<T>> {
  return unwrapPage<T>(await apiRequest(apiPath(controller, method), { query }));
}

export async function apiPostForm<T = unknown>(
  controller: string,
  method: string,
  params: ApiParams = {},
  options: ApiPostFormOptions = {},
): Promise<T> {
  const auth = options.auth !== false;
  const answer = await apiRequest(apiPath(controller, method), {
    method: 'POST',
    body: formBody(params, auth),
    auth,
    timeout: options.timeout,
  });
  return unwrapEnvelope<T>(answer);
}

export async function apiPostFormPage<T = unknown>(
  controller: string,
  method: string,
  params: ApiParams = {},
): Promise<ApiPage<T>> {
  const answer = await apiRequest(apiPath(controller, method), {
    method: 'POST',
    query: params,
    body: formBody(params, true),
  });
  return unwrapPage<T>(answer);
}

export async function apiPostJson<T = unknown>(controller: string, method: string, params: object): Promise<T> {
  const payload: Record<string, unknown> = { ra: 1, params };
  if (held.token !== '') payload.key = held.token;
  const answer = await apiRequest(apiPath(controller, method), {
    method: 'POST',
    body: JSON.stringify(payload),
  });
  return unwrapEnvelope<T>(answer);
}

export async function apiUpload<T = unknown>(
  controller: string,
  method: string,
  file: File,
  extra: ApiParams = {},
): Promise<T> {
  const form = new FormData();
  form.append('ra', '1');
  if (held.token !== '') form.append('key', held.token);
  form.append('file', file, file.name);
  form.append('upload_file_name', file.name);
  const ext = uploadFileExt(file.name);
  if (ext !== undefined) form.append('upload_file_ext', ext);
  for (const [name, value] of Object.entries(extra)) {
    if (value === null || value === undefined) continue;
    form.append(name, String(value));
  }
  const answer = await apiRequest(apiPath(controller, method), {
    method: 'POST',
    body: form,
    timeout: UPLOAD_TIMEOUT_MS,
  });
  return unwrapEnvelope<T>(answer);
}
