// The desktop update as the page sees it: one shared state, a check that callers share while it
// runs, and the install. Outside the desktop host the feature is off.
import { reactive } from 'vue';
import { invokeHost, isDesktopHost } from './HostBridge';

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

export const desktopUpdateState: DesktopUpdateState = reactive({
  enabled: isDesktopHost(),
  checking: false,
  installing: false,
  update: null,
});

/** The host's answer as an offer, null for none; anything else is a broken answer. */
function updateInfoFrom(answer: unknown): DesktopUpdateInfo | null {
  if (answer === null || answer === undefined) return null;
  const offer = answer as { version?: unknown; notes?: unknown };
  if (typeof answer !== 'object' || typeof offer.version !== 'string' || offer.version === '') {
    throw new Error('INVALID_UPDATE_RESPONSE');
  }
  return { version: offer.version, notes: typeof offer.notes === 'string' ? offer.notes : null };
}

let checkInFlight: Promise<DesktopUpdateInfo | null> | null = null;

/** Asks the host whether a newer version is published; concurrent callers share one call. */
export function checkForUpdate(): Promise<DesktopUpdateInfo | null> {
  if (!desktopUpdateState.enabled) return Promise.resolve(null);
  if (checkInFlight) return checkInFlight;
  desktopUpdateState.checking = true;
  const check = invokeHost('check_desktop_update')
    .then((answer) => {
      const update = updateInfoFrom(answer);
      desktopUpdateState.update = update;
      return update;
    })
    .finally(() => {
      desktopUpdateState.checking = false;
      checkInFlight = null;
    });
  checkInFlight = check;
  return check;
}

/** Downloads, verifies and installs the newest version; the host then restarts the app. */
export async function installUpdate(): Promise<void> {
  if (!desktopUpdateState.enabled || desktopUpdateState.installing) return;
  desktopUpdateState.installing = true;
  try {
    await invokeHost('install_desktop_update');
  } finally {
    desktopUpdateState.installing = false;
  }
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
