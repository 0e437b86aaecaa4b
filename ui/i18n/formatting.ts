// Dates and money in the conventions of the member's language.
import { intlTagFor } from './locales';
import { parseNumber } from '@/api/serviceValues';

// Building a formatter costs far more than formatting with it, and a list of thousands of cards
// formats on every render: one formatter per language and set of options, made once.
const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function numberFormat(tag: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${tag}|${options.maximumFractionDigits ?? ''}|${options.minimumFractionDigits ?? ''}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(tag, options);
    numberFormats.set(key, format);
  }
  return format;
}

function dateFormat(tag: string): Intl.DateTimeFormat {
  let format = dateFormats.get(tag);
  if (!format) {
    format = new Intl.DateTimeFormat(tag, { year: 'numeric', month: '2-digit', day: '2-digit' });
    dateFormats.set(tag, format);
  }
  return format;
}

/** A short numeric date (2025/03/07, 2025. 03. 07.) from Unix seconds; empty for none. */
export function formatDate(seconds: unknown, locale: string): string {
  const value = parseNumber(seconds);
  if (value === 0) return '';
  const instant = new Date(value * 1000);
  if (Number.isNaN(instant.getTime())) return '';
  return dateFormat(intlTagFor(locale)).format(instant);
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
  return numberFormat(intlTagFor(locale), options).format(parseNumber(amount));
}
