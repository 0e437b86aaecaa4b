// One-shot requests from one screen to another, left in session storage under a key of
// `constants/storageKeys.ts`. The reader takes one once; a reader that cannot use it yet (the
// messages screen before a member is signed in and its list is loaded) peeks and takes it later.
import { useSessionStorage } from '@vueuse/core';

function storedHandOff(key: string) {
  return useSessionStorage<string | null>(key, null, { writeDefaults: false, listenToStorageChanges: false });
}

/** The hand-off under `key` without removing it; null when there is none. */
export function peekHandOff(key: string): string | null {
  return storedHandOff(key).value;
}

/** The hand-off under `key`, removed so that it is used once; null when there is none. */
export function takeHandOff(key: string): string | null {
  const stored = storedHandOff(key);
  const value = stored.value;
  stored.value = null;
  return value;
}
