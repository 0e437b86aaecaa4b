// Lenient readers of service values. The service sends the same field as a number or a text, a
// list as an array or as an object keyed by id, and often several alternative fields for one
// value; every mapping of a service record into a display record reads through these.

export type ServiceRecord = Record<string, unknown>;

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

/** A field that holds something: present and not null, false, 0 or the empty text. */
export function holdsValue(value: unknown): boolean {
  return Boolean(value);
}

export function isServiceRecord(value: unknown): value is ServiceRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The value as a record; anything else reads as an empty record. */
export function asServiceRecord(value: unknown): ServiceRecord {
  return isServiceRecord(value) ? value : {};
}

/** The first of the alternative fields that holds something (see holdsValue); undefined if none. */
export function firstOf(record: ServiceRecord, ...fields: string[]): unknown {
  for (const field of fields) {
    if (holdsValue(record[field])) return record[field];
  }
  return undefined;
}

/** A service value as text: texts as they are, finite numbers written out, anything else empty. */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'bigint') return value.toString();
  return '';
}

/** textOf the first of the alternative fields that holds something. */
export function firstText(record: ServiceRecord, ...fields: string[]): string {
  return textOf(firstOf(record, ...fields));
}

/** A decimal text (optional sign, fraction, exponent, surrounding blanks) as a finite number, else 0. */
function decimalOrZero(text: string): number {
  const trimmed = text.trim();
  if (!DECIMAL.test(trimmed)) return 0;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : 0;
}

/**
 * A finite number read from a number or a text, thousands commas removed ("1,280.50" gives
 * 1280.5); 0 when none can be read. The rule for amounts, prices and counts in general.
 */
export function parseNumber(value: unknown): number {
  return decimalOrZero((holdsValue(value) ? String(value) : '0').replaceAll(',', ''));
}

/**
 * A value read "as a number": the value converted to a number, 0 when it is absent or not a
 * finite number. Unlike parseNumber no thousands comma is removed ("1,280" gives 0), and what
 * the conversion accepts counts ("0x10" gives 16, true gives 1, blank text gives 0). The rule of
 * the community board and the message centre; the sign-in answers and the envelope's page count
 * read the same way.
 */
export function asNumber(value: unknown): number {
  if (typeof value === 'symbol') return 0;
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

/**
 * The records of a field that is either a JSON array or an object keyed by id. Object values
 * come in the engine's property order: integer keys ascending, then the rest as written.
 */
export function recordList(value: unknown): ServiceRecord[] {
  if (Array.isArray(value)) return value.filter(isServiceRecord);
  if (isServiceRecord(value)) return Object.values(value).filter(isServiceRecord);
  return [];
}

const TAG = /<[^>]*>/g;
const WHITESPACE_RUN = /\s+/g;

/** Plain text without tags, with the four common entities decoded and blanks collapsed. */
export function cleanServerText(value: unknown): string {
  if (!holdsValue(value)) return '';
  return String(value)
    .replace(TAG, ' ')
    .replaceAll('&nbsp;', ' ')
    .replaceAll('&lt;', '<')
    .replaceAll('&gt;', '>')
    .replaceAll('&amp;', '&')
    .replace(WHITESPACE_RUN, ' ')
    .trim();
}
