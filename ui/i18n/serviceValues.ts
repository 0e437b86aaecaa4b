// Lenient readers for the service's numbers and lists, which arrive in several shapes.

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

/** A finite number read from a number or a text such as "1,280.50"; 0 when none can be read. */
export function parseNumber(value: unknown): number {
  const text = (value ? String(value) : '0').replaceAll(',', '').trim();
  if (text === '') return 0;
  if (!DECIMAL.test(text)) return 0;
  const number = Number(text);
  return Number.isFinite(number) ? number : 0;
}

export type ServiceRecord = Record<string, unknown>;

function isRecord(value: unknown): value is ServiceRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The records of a field that is either a JSON array or an object keyed by id. Object values
 * come in the engine's property order: integer keys ascending, then the rest as written.
 */
export function recordList(value: unknown): ServiceRecord[] {
  if (Array.isArray(value)) return value.filter(isRecord);
  if (isRecord(value)) return Object.values(value).filter(isRecord);
  return [];
}
