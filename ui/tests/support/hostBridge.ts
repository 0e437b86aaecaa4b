// The one stand-in for the desktop host's command bridge in the UI tests. Every test that
// needs the host puts a fake bridge in the page with these helpers; the setup file removes it
// after each test.
import { vi, type Mock } from 'vitest';
import { resetModuleState } from '@/state/moduleState';

export type HostHandler = (args: Record<string, unknown>) => unknown;
export type HostInvoke = Mock<(command: string, args?: Record<string, unknown>, options?: unknown) => Promise<unknown>>;

export interface HostCall {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  /** The bridge's invoke; per-call answers can be queued with mockResolvedValueOnce and the like. */
  invoke: HostInvoke;
  /** Every call so far, in order. */
  calls(): HostCall[];
  /** The commands of every call so far, in order. */
  commands(): string[];
}

/**
 * Puts a bridge in the page that answers each command with its handler's result (a handler may
 * throw or return a promise); a command without a handler fails as the host fails an unknown
 * command. With `insideHost` false the bridge is there but the page is not marked as inside the
 * host, as in a browser that happens to define the object.
 */
export function fakeHost(handlers: Record<string, HostHandler> = {}, { insideHost = true } = {}): FakeHost {
  const invoke: HostInvoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    const handler = handlers[command];
    if (!handler) throw new Error(`unknown command ${command}`);
    return handler(args);
  });
  if (insideHost) window.__TAMWICK_HOST__ = true;
  window.__TAMWICK_BRIDGE__ = { invoke };
  const calls = (): HostCall[] => invoke.mock.calls.map(([command, args]) => ({ command, args: args ?? {} }));
  return { invoke, calls, commands: () => calls().map((call) => call.command) };
}

/**
 * As if the script had loaded inside the host: the bridge, then the module state read afresh
 * (the update state reads whether it runs inside the host once, at load).
 */
export function startInsideHost(handlers: Record<string, HostHandler> = {}): FakeHost {
  const host = fakeHost(handlers);
  resetModuleState();
  return host;
}

/** Takes the bridge and the marker out of the page: outside the host again. */
export function removeHostBridge(): void {
  delete window.__TAMWICK_HOST__;
  delete window.__TAMWICK_BRIDGE__;
}
