// Who is signed in. The one place that sets and clears the service token.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { smsSignIn, type AuthSession, type SmsCredentials } from '@/api/auth';
import { clearSession, loadSession, saveSession } from '@/api/session';
import { setApiToken } from '@/api/ServiceClient';

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  return '';
}

export const useAuthStore = defineStore('auth', () => {
  const session = ref<AuthSession | null>(null);
  /** The stored session has been looked up, whatever the outcome. */
  const initialized = ref(false);
  /** An SMS sign-in is under way. */
  const pending = ref(false);
  /** Error code of the last failed SMS sign-in; empty otherwise. */
  const error = ref('');
  // Bumped by every sign-in and sign-out so that a slow restore cannot undo them.
  let sessionChanges = 0;
  let restoring: Promise<void> | null = null;

  const isAuthenticated = computed(() => Boolean(session.value && session.value.token && session.value.user?.id));
  const user = computed(() => session.value?.user ?? null);

  /** Restores the stored session once; a failed lookup leaves nobody signed in. */
  function initialize(): Promise<void> {
    if (initialized.value) return Promise.resolve();
    if (restoring) return restoring;
    const changesBefore = sessionChanges;
    restoring = (async () => {
      try {
        const stored = await loadSession();
        if (sessionChanges === changesBefore) {
          session.value = stored;
          setApiToken(stored?.token ?? '');
        }
      } catch {
        // Nobody is signed in; the member can sign in again.
      } finally {
        initialized.value = true;
        restoring = null;
      }
    })();
    return restoring;
  }

  /** Signs the member in with a session from either sign-in flow. */
  async function acceptSession(next: AuthSession): Promise<void> {
    sessionChanges += 1;
    session.value = next;
    setApiToken(next.token);
    error.value = '';
    try {
      await saveSession(next);
    } catch {
      // Not kept for the next start, but signed in for this run.
    }
  }

  async function signInWithSms(credentials: SmsCredentials, locale: string): Promise<void> {
    pending.value = true;
    error.value = '';
    try {
      const next = await smsSignIn(credentials, locale);
      await acceptSession(next);
    } catch (failure) {
      error.value = messageOf(failure) || 'AUTH_FAILED';
      throw failure;
    } finally {
      pending.value = false;
    }
  }

  /** Local sign-out: forgets the session here and in storage; the service is not told. */
  async function signOut(): Promise<void> {
    sessionChanges += 1;
    session.value = null;
    setApiToken('');
    error.value = '';
    try {
      await clearSession();
    } catch {
      // The in-memory state is what counts for this run.
    }
  }

  return {
    session,
    initialized,
    pending,
    error,
    isAuthenticated,
    user,
    initialize,
    acceptSession,
    signInWithSms,
    signOut,
  };
});
