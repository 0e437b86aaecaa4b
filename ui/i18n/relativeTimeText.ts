// "5 minutes ago", "yesterday", "3 hours ago" in the member's language.
import { intlTagFor } from './locales';

const HOUR = 3600;
const DAY = 86400;

/** The time (Unix seconds) relative to `now`; empty for no time. */
export function relativeTimeText(seconds: number, locale: string, now = Date.now() / 1000): string {
  if (!seconds || !Number.isFinite(seconds)) return '';
  const delta = Math.round(seconds - now);
  // Named forms ("yesterday", "now") where the locale has them.
  const format = new Intl.RelativeTimeFormat(intlTagFor(locale), { numeric: 'auto' });
  if (Math.abs(delta) < HOUR) return format.format(Math.round(delta / 60), 'minute');
  if (Math.abs(delta) < DAY) return format.format(Math.round(delta / HOUR), 'hour');
  return format.format(Math.round(delta / DAY), 'day');
}
