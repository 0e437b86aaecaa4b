// The desktop update as the page sees it: one shared state, a check that callers share while it
// runs, and the install. Outside the desktop host the feature is off.
import { defineModuleState } from '@/state/moduleState';
import { HostCommand, invokeHost, isDesktopHost } from './HostBridge';

export interface DesktopUpdateInfo {
  version: string;
  notes: string | null;
}

export interface DesktopUpdateState {
  readonly enabled: boolean;
  checking: boolean;
  installing: boolean;
  /** The answer of the last successful check: an offer, or null when up to date. */
  update: DesktopUpdateInfo | null;
}

// `enabled` is read once, when the script loads (and again only when tests reset the state).
const state = defineModuleState(() => ({
  enabled: isDesktopHost(),
  checking: false,
  installing: false,
  update: null as DesktopUpdateInfo | null,
}));

// The calls under way: the check that concurrent callers share, and the install. A call ends by
// updating the state only while it is still the current one (a reset forgets it).
const running = defineModuleState(() => ({
  check: null as Promise<DesktopUpdateInfo | null> | null,
  install: null as object | null,
}));

export const desktopUpdateState: DesktopUpdateState = state;

/** The host's answer as an offer, null for none; anything else is a broken answer. */
function updateInfoFrom(answer: unknown): DesktopUpdateInfo | null {
  if (answer === null || answer === undefined) return null;
  const offer = answer as { version?: unknown; notes?: unknown };
  if (typeof answer !== 'object' || typeof offer.version !== 'string' || offer.version === '') {
    throw new Error('INVALID_UPDATE_RESPONSE');
  }
  return { version: offer.version, notes: typeof offer.notes === 'string' ? offer.notes : null };
}

/** Asks the host whether a newer version is published; concurrent callers share one call. */
export function checkForUpdate(): Promise<DesktopUpdateInfo | null> {
  if (!state.enabled) return Promise.resolve(null);
  if (running.check) return running.check;
  state.checking = true;
  const check: Promise<DesktopUpdateInfo | null> = invokeHost(HostCommand.checkDesktopUpdate)
    .then((answer) => {
      const update = updateInfoFrom(answer);
      if (running.check === check) state.update = update;
      return update;
    })
    .finally(() => {
      if (running.check !== check) return;
      state.checking = false;
      running.check = null;
    });
  running.check = check;
  return check;
}

/** Downloads, verifies and installs the newest version; the host then restarts the app. */
export async function installUpdate(): Promise<void> {
  if (!state.enabled || state.installing) return;
  const install = {};
  state.installing = true;
  running.install = install;
  try {
    await invokeHost(HostCommand.installDesktopUpdate);
  } finally {
    if (running.install === install) {
      state.installing = false;
      running.install = null;
    }
  }
}

// The host refuses to install into a copy that the system's package manager owns with an error
// that starts with this word; every other failure is a plain text.
const PACKAGE_MANAGER_REFUSAL = 'PACKAGE_MANAGER:';

/** Whether a failed install was refused because the system's package manager updates this copy. */
export function isPackageManagerRefusal(error: unknown): boolean {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
  return text.startsWith(PACKAGE_MANAGER_REFUSAL);
}

/** The confirmation text: the offer, the notes when there are any, and the question. */
export function updateConfirmationText(
  update: DesktopUpdateInfo,
  t: (key: string, named?: Record<string, unknown>) => string,
): string {
  const notes = typeof update.notes === 'string' ? update.notes.trim() : '';
  return [t('desktopUpdate.available', { version: update.version }), notes, t('desktopUpdate.installPrompt')]
    .filter((part) => part !== '')
    .join('\n\n');
}
