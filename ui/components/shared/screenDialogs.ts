// Confirmations and questions on every screen go through the web view's own modal boxes, with a
// catalog text. Cancelling does nothing: callers act only on a yes or on an answer.

export function showNotice(text: string): void {
  window.alert(text);
}

/** true only when the member confirms. */
export function askToConfirm(text: string): boolean {
  return window.confirm(text);
}

/** The answer, or null when the member cancels. */
export function askForText(text: string, current = ''): string | null {
  return window.prompt(text, current);
}
