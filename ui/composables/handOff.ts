// One-shot requests from one screen to another, left in session storage under a key of
// `constants/storageKeys.ts`. The reader takes one once, and only when it can use it: the
// messages screen takes the chat's only after a signed-in full load has succeeded, so that the
// request waits for the member and for a retry.
import { useSessionStorage } from '@vueuse/core';

function storedHandOff(key: string) {
  return useSessionStorage<string | null>(key, null, {
    writeDefaults: false,
    listenToStorageChanges: false,
    flush: 'sync',
  });
}

/** The hand-off under `key`, removed so that it is used once; null when there is none. */
export function takeHandOff(key: string): string | null {
  const stored = storedHandOff(key);
  const value = stored.value;
  stored.value = null;
  return value;
}
