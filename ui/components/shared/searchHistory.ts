// The remembered searches of one search field: at most eight normalised texts, newest first,
// kept in local storage per screen and language.
import { SEARCH_HISTORY_KEY_PREFIX } from '@/constants/storageKeys';

export const SEARCH_HISTORY_LIMIT = 8;
export const SEARCH_TEXT_LIMIT = 60;
export const SUGGESTION_LIMIT = 8;

/** One blank between words, none at the ends, at most 60 characters. */
export function normalizeSearchText(value: unknown): string {
  const text = value === undefined || value === null ? '' : String(value);
  return Array.from(text.replace(/\s+/g, ' ').trim()).slice(0, SEARCH_TEXT_LIMIT).join('');
}

function sameSearch(a: string, b: string): boolean {
  return a.toLocaleLowerCase() === b.toLocaleLowerCase();
}

export function historyStorageKey(storageKey: string): string {
  return SEARCH_HISTORY_KEY_PREFIX + storageKey;
}

/** The stored history; anything unreadable reads as none. Duplicates are left as stored. */
export function readSearchHistory(storageKey: string): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(historyStorageKey(storageKey)) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed
      .map(normalizeSearchText)
      .filter((text) => text !== '')
      .slice(0, SEARCH_HISTORY_LIMIT);
  } catch {
    return [];
  }
}

/** Stores the history; a full or unavailable storage leaves only the in-memory list changed. */
export function writeSearchHistory(storageKey: string, history: readonly string[]): void {
  try {
    localStorage.setItem(historyStorageKey(storageKey), JSON.stringify(history));
  } catch {
    // Remembering searches is a convenience; the field works without it.
  }
}

/** The history with `text` first and no other entry equal to it ignoring case. */
export function withSearchAdded(history: readonly string[], text: unknown): string[] {
  const normalized = normalizeSearchText(text);
  if (normalized === '') return [...history];
  return [normalized, ...history.filter((entry) => !sameSearch(entry, normalized))].slice(0, SEARCH_HISTORY_LIMIT);
}

export function withSearchRemoved(history: readonly string[], text: string): string[] {
  return history.filter((entry) => entry !== text);
}

/** The suggestions worth showing: normalised, non-empty, once each, none already in the history. */
export function visibleSuggestions(recommendations: readonly unknown[], history: readonly string[]): string[] {
  const shown: string[] = [];
  for (const raw of recommendations) {
    const text = normalizeSearchText(raw);
    if (text === '' || shown.includes(text)) continue;
    if (history.some((entry) => sameSearch(entry, text))) continue;
    shown.push(text);
  }
  return shown.slice(0, SUGGESTION_LIMIT);
}
