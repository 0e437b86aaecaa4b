// The script side of the command bridge: the one module through which the page reaches the
// desktop host. The call itself is in hostCall.ts, the host's fetch in hostFetch.ts; both are
// offered here. Outside the host (an ordinary browser) the marker is missing and callers fall
// back to the browser's own facilities.

import { HostCommand, invokeHost } from './hostCall';

export { HostCommand, invokeHost, isDesktopHost } from './hostCall';
export { REQUEST_CANCELLED, hostFetch } from './hostFetch';
export type {
  HostBodyFrame,
  HostClientSettings,
  HostDangerSettings,
  HostFetchInit,
  HostProxyConfig,
  HostRequestConfig,
  HostResponseHead,
} from './hostFetch';

/** Drops the keys whose value is undefined, as the JSON on the wire would. */
function definedArgs(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

/** Replaces the system clipboard's content with the text. */
export function writeClipboardText(text: string, options: { label?: string } = {}): Promise<void> {
  return invokeHost<null>(HostCommand.writeClipboardText, definedArgs({ text, label: options.label })).then(
    () => undefined,
  );
}

/** Opens the URL in the system's default application for its scheme. */
export function openExternalUrl(url: string, openWith?: string): Promise<void> {
  return invokeHost<null>(HostCommand.openUrl, definedArgs({ url, with: openWith })).then(() => undefined);
}
