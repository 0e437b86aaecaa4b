// The market's own notice and confirmation dialog, in place of the web view's boxes: one dialog,
// an alert or a question; a question still open when another opens is answered "no". Messages
// are catalog keys, translated by the dialog as it shows them.
import { reactive } from 'vue';

export type MarketDialogMode = 'alert' | 'confirm';

export function useMarketDialog() {
  const dialog = reactive({ open: false, mode: 'alert' as MarketDialogMode, message: '' });
  let answer: ((confirmed: boolean) => void) | null = null;

  function settle(confirmed: boolean): void {
    const resolve = answer;
    answer = null;
    resolve?.(confirmed);
  }

  function alert(message: string): void {
    settle(false);
    Object.assign(dialog, { open: true, mode: 'alert', message });
  }

  function confirm(message: string): Promise<boolean> {
    settle(false);
    Object.assign(dialog, { open: true, mode: 'confirm', message });
    return new Promise((resolve) => {
      answer = resolve;
    });
  }

  /** Closes the dialog; a question is answered with `confirmed`. */
  function close(confirmed = false): void {
    dialog.open = false;
    settle(confirmed);
  }

  return { dialog, alert, confirm, close };
}

export type MarketDialog = ReturnType<typeof useMarketDialog>;
