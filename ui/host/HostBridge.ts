// The script side of the command bridge: the one module through which the page reaches the
// desktop host. Outside the host (an ordinary browser) the marker is missing and callers fall
// back to the browser's own facilities.

interface HostBridgeObject {
  invoke(command: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __TAMWICK_HOST__?: boolean;
    __TAMWICK_BRIDGE__?: HostBridgeObject;
  }
}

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
