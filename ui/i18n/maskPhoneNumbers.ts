// Mobile numbers in service text are shown with their middle hidden.

// Exactly eleven digits, not part of a longer run.
const ELEVEN_DIGITS = /(?<!\d)(\d{3})\d{4}(\d{4})(?!\d)/g;

/** Every eleven-digit run as its first three digits, "****" and its last four. */
export function maskPhoneNumbers(value: unknown): string {
  if (value === undefined || value === null) return '';
  return String(value).replace(ELEVEN_DIGITS, '$1****$2');
}
