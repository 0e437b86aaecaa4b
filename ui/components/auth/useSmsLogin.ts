// SMS sign-in state of one panel: the two texts, the code request with its resend countdown.
import { onBeforeUnmount, ref, type Ref } from 'vue';
import { requestSmsCode } from '@/api/auth';

const TICK_MS = 1000;

export function useSmsLogin(localError: Ref<string>) {
  const phone = ref('');
  const code = ref('');
  /** A code has been sent at least once. */
  const codeSent = ref(false);
  const sending = ref(false);
  /** Seconds before another code may be requested; 0 when none. */
  const countdown = ref(0);
  let countdownTimer: ReturnType<typeof setInterval> | null = null;
  let disposed = false;

  function stopCountdown(): void {
    if (countdownTimer !== null) clearInterval(countdownTimer);
    countdownTimer = null;
  }

  function startCountdown(seconds: number): void {
    stopCountdown();
    countdown.value = seconds;
    countdownTimer = setInterval(() => {
      countdown.value = Math.max(0, countdown.value - 1);
      if (countdown.value === 0) stopCountdown();
    }, TICK_MS);
  }

  async function requestCode(): Promise<void> {
    if (sending.value || countdown.value > 0) return;
    localError.value = '';
    sending.value = true;
    try {
      const sent = await requestSmsCode(phone.value);
      // A panel removed meanwhile must not leave a countdown timer behind.
      if (disposed) return;
      phone.value = sent.phone;
      codeSent.value = true;
      startCountdown(sent.cooldown);
    } catch (failure) {
      const invalid = failure instanceof Error && failure.message === 'SMS_PHONE_INVALID';
      localError.value = invalid ? 'SMS_PHONE_INVALID' : 'SMS_SEND_FAILED';
    } finally {
      sending.value = false;
    }
  }

  onBeforeUnmount(() => {
    disposed = true;
    stopCountdown();
  });

  return { phone, code, codeSent, sending, countdown, requestCode };
}
