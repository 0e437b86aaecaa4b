// The call itself: the one road from the page to the desktop host, through the bridge object
// the host's script defines. Outside the host (an ordinary browser) the marker is missing and
// callers fall back to the browser's own facilities.

import commandNames from '../../host/src/shell/command_names.json';

interface HostBridgeObject {
  invoke(command: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __TAMWICK_HOST__?: boolean;
    __TAMWICK_BRIDGE__?: HostBridgeObject;
  }
}

/**
 * Every command the host serves, by what it does: the host's one list, which its capability
 * table, its handlers and its bridge script spell their names from as well. The host's own
 * commands are in snake case; the plugins' are "plugin:", the plugin, "|" and the command.
 */
export const HostCommand: Readonly<typeof commandNames> = Object.freeze(commandNames);

/** True inside the desktop host. Read at each use. */
export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && Boolean(window.__TAMWICK_HOST__);
}

/** Calls a host command; settles with its answer or failure unchanged. Only inside the host. */
export function invokeHost<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  const bridge = window.__TAMWICK_BRIDGE__;
  if (!bridge) return Promise.reject(new Error('desktop host bridge is not available'));
  return bridge.invoke(command, args, options) as Promise<T>;
}

/** Sends a command whose answer nobody waits for (cancels); a late failure is expected. */
export function fireAndForget(command: string, args: Record<string, unknown>): void {
  invokeHost(command, args).catch(() => undefined);
}
