// Keeps the signed-in session across restarts: in the host's credential store inside the
// desktop host, in memory only elsewhere (a browser sign-in lasts until the page reloads).
import type { AuthSession } from '@/api/auth';
import { HostCommand, invokeHost, isDesktopHost } from '@/host/HostBridge';
import { defineModuleState } from '@/state/moduleState';

/** Outside the host: the session of this page load. */
const memory = defineModuleState(() => ({ session: null as AuthSession | null }));

/** The stored form: the session's JSON with its fields in a fixed order. */
export function serializeSession(session: AuthSession): string {
  const user = session.user;
  return JSON.stringify({
    token: session.token,
    signedInAt: session.signedInAt,
    user: {
      id: user.id,
      username: user.username,
      displayName: user.displayName,
      mobile: user.mobile,
      avatar: user.avatar,
    },
  });
}

function hasIdentity(value: unknown): value is AuthSession {
  if (value === null || typeof value !== 'object') return false;
  const record = value as { token?: unknown; user?: unknown };
  const user = record.user as { id?: unknown } | null | undefined;
  return (
    typeof record.token === 'string' &&
    record.token !== '' &&
    user !== null &&
    typeof user === 'object' &&
    typeof user.id === 'string' &&
    user.id !== ''
  );
}

export async function saveSession(session: AuthSession): Promise<void> {
  if (!isDesktopHost()) {
    memory.session = session;
    return;
  }
  await invokeHost(HostCommand.saveAuthSession, { sessionJson: serializeSession(session) });
}

export async function loadSession(): Promise<AuthSession | null> {
  if (!isDesktopHost()) return memory.session;
  const text = await invokeHost<unknown>(HostCommand.loadAuthSession);
  if (typeof text !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    // Unreadable text can never become a session again: remove it. The outcome is the same
    // (nobody signed in) whether or not the removal works.
    await clearSession().catch(() => undefined);
    return null;
  }
  // A record without an identity is left in place: it is not ours to discard.
  return hasIdentity(parsed) ? parsed : null;
}

export async function clearSession(): Promise<void> {
  memory.session = null;
  if (isDesktopHost()) await invokeHost(HostCommand.clearAuthSession);
}
