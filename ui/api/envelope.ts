// The service answers every call with {code, data, hasmore?, page_total?}. These helpers turn
// that envelope into the payload, or into an error the caller can show a message for.
import { asNumber, isServiceRecord } from '@/api/serviceValues';

/** Raised when the envelope reports a failure or carries no payload. */
export class V1ApiError extends Error {
  override name = 'V1ApiError';
  readonly code: number;

  constructor(message: string, code = 400) {
    super(message);
    this.code = code;
  }
}

/** What the paged call forms return. */
export interface ApiPage<T = unknown> {
  data: T;
  hasMore: boolean;
  pageTotal: number;
}

export const INVALID_SERVER_RESPONSE = 'INVALID_SERVER_RESPONSE';
const API_ERROR = 'API_ERROR';
const MISSING_CODE = 400;
const MALFORMED_CODE = 500;

/**
 * The envelope's code as a number. Missing or null counts as 400; a value that does not read as
 * a number (including blank text) gives NaN, which is never a success. Stricter than the lenient
 * readers on purpose: where they read 0, a code must not read as success.
 */
function readCode(raw: unknown): number {
  if (raw === undefined || raw === null) return MISSING_CODE;
  if (typeof raw === 'number') return raw;
  if (typeof raw === 'string' && raw.trim() !== '') return Number(raw);
  return Number.NaN;
}

function errorText(data: unknown): string {
  if (isServiceRecord(data) && typeof data.error === 'string' && data.error !== '') return data.error;
  return API_ERROR;
}

/** The payload of a successful envelope; raises V1ApiError otherwise. */
export function unwrapEnvelope<T = unknown>(value: unknown): T {
  if (!isServiceRecord(value)) throw new V1ApiError(INVALID_SERVER_RESPONSE, MALFORMED_CODE);
  const code = readCode(value.code);
  if (code !== 0) {
    // An unreadable code still fails; it is reported as the "no code" value.
    throw new V1ApiError(errorText(value.data), Number.isFinite(code) ? code : MISSING_CODE);
  }
  if (!Object.hasOwn(value, 'data') || value.data === null || value.data === undefined) {
    throw new V1ApiError(INVALID_SERVER_RESPONSE, MALFORMED_CODE);
  }
  return value.data as T;
}

/** The page form of a successful paged envelope; raises like unwrapEnvelope. */
export function unwrapPage<T = unknown>(value: unknown): ApiPage<T> {
  const data = unwrapEnvelope<T>(value);
  const envelope = value as Record<string, unknown>;
  return {
    data,
    hasMore: Boolean(envelope.hasmore),
    pageTotal: asNumber(envelope.page_total),
  };
}
