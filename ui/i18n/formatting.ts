// Dates and money in the conventions of the member's language.
import { intlTagFor } from './locales';
import { parseNumber } from '@/api/serviceValues';

/** A short numeric date (2025/03/07, 2025. 03. 07.) from Unix seconds; empty for none. */
export function formatDate(seconds: unknown, locale: string): string {
  const value = parseNumber(seconds);
  if (value === 0) return '';
  const instant = new Date(value * 1000);
  if (Number.isNaN(instant.getTime())) return '';
  return new Intl.DateTimeFormat(intlTagFor(locale), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
  }).format(instant);
}

/**
 * An amount in yuan as currency text. Without a maximum the currency's own two fraction digits
 * apply; with one, amounts are rounded to at most that many.
 */
export function formatPrice(amount: unknown, locale: string, maximumFractionDigits?: number): string {
  const options: Intl.NumberFormatOptions = { style: 'currency', currency: 'CNY' };
  if (maximumFractionDigits !== undefined) {
    const digits = Math.max(0, Math.min(20, Math.trunc(maximumFractionDigits)));
    options.maximumFractionDigits = digits;
    // The currency's default minimum (2) may not exceed the maximum.
    options.minimumFractionDigits = Math.min(2, digits);
  }
  return new Intl.NumberFormat(intlTagFor(locale), options).format(parseNumber(amount));
}
