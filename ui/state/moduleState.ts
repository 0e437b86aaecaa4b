// State that lives as long as the window outside the two stores: the held service token, the
// browser's in-memory session, the desktop update state, the catalog instance's start locale.
// Each module declares its state here, so that one call puts all of it back as it is when the
// script loads; tests use that in place of reloading modules.
import { shallowReactive } from 'vue';

const resets: Array<() => void> = [];

/**
 * A module's state record, made by `initial` now and again at every reset. Reactive at its top
 * level, so that components showing a field follow it; nested values are kept as they are.
 */
export function defineModuleState<T extends object>(initial: () => T): T {
  const state = shallowReactive(initial()) as T;
  resets.push(() => Object.assign(state, initial()));
  return state;
}

/** For state that is not a plain record (such as the catalog instance): how to put it back. */
export function onModuleStateReset(reset: () => void): void {
  resets.push(reset);
}

/** Puts every declared state back as at load, reading again what it reads at load. */
export function resetModuleState(): void {
  for (const reset of resets) reset();
}
