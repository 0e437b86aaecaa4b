// QR sign-in state of one panel: the current ticket, its image and the polling loop.
import { onBeforeUnmount, ref, type Ref } from 'vue';
import QRCode from 'qrcode';
import { cancelQrTicket, createQrTicket, pollQrTicket, type AuthSession, type QrTicket } from '@/api/auth';

export type QrState = 'idle' | 'loading' | 'pending' | 'expired' | 'error';
export type LoginMode = 'sms' | 'qr';

export const FIRST_POLL_MS = 1200;
export const NEXT_POLL_MS = 1800;
export const RETRY_POLL_MS = 3000;

const FINAL_STATUSES = new Set(['expired', 'cancelled', 'consumed']);

const QR_IMAGE_OPTIONS = {
  width: 224,
  margin: 1,
  errorCorrectionLevel: 'M',
  color: { dark: '#102f31', light: '#ffffff' },
} as const;

interface QrLoginHooks {
  mode: Ref<LoginMode>;
  localError: Ref<string>;
  /** Called with the session once the mobile app has approved the ticket. */
  onAuthenticated: (session: AuthSession) => Promise<void> | void;
}

export function useQrLogin({ mode, localError, onAuthenticated }: QrLoginHooks) {
  const qrState = ref<QrState>('idle');
  const qrImage = ref('');
  /** Seconds left as last reported; 0 when unknown. */
  const qrExpiry = ref(0);
  let ticket: QrTicket | null = null;
  let pollTimer: ReturnType<typeof setTimeout> | null = null;
  // Bumped by every start and stop, so that a ticket created for an abandoned start is dropped.
  let generation = 0;

  function clearPollTimer(): void {
    if (pollTimer !== null) clearTimeout(pollTimer);
    pollTimer = null;
  }

  function cancelQuietly(stale: QrTicket): void {
    cancelQrTicket(stale).catch(() => undefined);
  }

  /** Ends the current ticket: no more polls, and the service is told once. */
  function stopTicket(): void {
    generation += 1;
    clearPollTimer();
    const stale = ticket;
    ticket = null;
    if (stale) cancelQuietly(stale);
  }

  function schedulePoll(delayMs: number): void {
    clearPollTimer();
    pollTimer = setTimeout(() => void poll(), delayMs);
  }

  async function poll(): Promise<void> {
    pollTimer = null;
    const polled = ticket;
    if (!polled || mode.value !== 'qr') return;
    try {
      const answer = await pollQrTicket(polled);
      if (ticket !== polled) return;
      qrExpiry.value = answer.expiresIn;
      if (answer.status === 'authenticated' && answer.session) {
        ticket = null;
        clearPollTimer();
        await onAuthenticated(answer.session);
        return;
      }
      if (FINAL_STATUSES.has(answer.status)) {
        qrState.value = 'expired';
        ticket = null;
        return;
      }
      qrState.value = 'pending';
      schedulePoll(NEXT_POLL_MS);
    } catch {
      if (ticket !== polled) return;
      qrState.value = 'error';
      schedulePoll(RETRY_POLL_MS);
    }
  }

  async function startTicket(): Promise<void> {
    stopTicket();
    const started = generation;
    mode.value = 'qr';
    localError.value = '';
    qrState.value = 'loading';
    qrImage.value = '';
    qrExpiry.value = 0;
    let created: QrTicket;
    try {
      created = await createQrTicket();
    } catch {
      if (started === generation) qrState.value = 'error';
      return;
    }
    if (started !== generation) {
      // Switched away, refreshed or removed while the ticket was being made: nobody will
      // show or poll it, so end it at once.
      cancelQuietly(created);
      return;
    }
    ticket = created;
    qrExpiry.value = created.expiresIn;
    let image: string;
    try {
      image = await QRCode.toDataURL(created.qrContent, QR_IMAGE_OPTIONS);
    } catch {
      if (started !== generation) return;
      // A ticket that cannot be shown is of no use; end it so that the next start is clean.
      stopTicket();
      qrState.value = 'error';
      return;
    }
    if (started !== generation) return;
    qrImage.value = image;
    qrState.value = 'pending';
    schedulePoll(FIRST_POLL_MS);
  }

  /** Whether a ticket is live (shown and polled, or about to be). */
  function hasTicket(): boolean {
    return ticket !== null;
  }

  onBeforeUnmount(stopTicket);

  return { qrState, qrImage, qrExpiry, startTicket, stopTicket, hasTicket };
}
