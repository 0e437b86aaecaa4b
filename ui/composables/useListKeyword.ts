// The keyword of a list's search field: the list follows once typing pauses, or at once when the
// member searches. One pause for every list screen.
import { tryOnScopeDispose, useDebounceFn } from '@vueuse/core';

export const KEYWORD_DEBOUNCE_MS = 450;

export interface ListKeyword {
  /** The text changed: `reload` runs once typing has paused for the debounce. */
  typed(): void;
  /** A search: `reload` runs at once, and a pending debounced run is dropped. */
  searchNow(): void;
  /** Drops a pending debounced run (a refresh, leaving the screen). */
  cancel(): void;
}

export function useListKeyword(reload: () => void): ListKeyword {
  const debounced = useDebounceFn(reload, KEYWORD_DEBOUNCE_MS);
  const cancel = () => debounced.cancel();
  tryOnScopeDispose(cancel);
  return {
    typed: () => void debounced(),
    searchNow: () => {
      cancel();
      reload();
    },
    cancel,
  };
}
