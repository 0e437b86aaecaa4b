// Keyboard focus for a modal box: it moves into the box when the box appears, Tab and Shift+Tab
// cycle inside it (the page behind is out of reach while it shows), a control that vanishes with
// the focus (a form replaced by its result) leaves the focus on the box rather than on the page,
// and the focus goes back to the control that opened the box when the box goes, if that control
// is still on the page.
import { nextTick, onBeforeUnmount, onMounted, type Ref } from 'vue';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The controls inside `root` that Tab reaches, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest('[hidden], [inert]'),
  );
}

/** Boxes open now, the newest last: only the newest keeps the focus. */
const openBoxes: Array<Ref<HTMLElement | null>> = [];

function onDocumentKeydown(event: KeyboardEvent): void {
  const root = openBoxes[openBoxes.length - 1]?.value;
  if (event.key !== 'Tab' || !root) return;
  const tabbable = tabbableIn(root);
  const active = document.activeElement;
  const outside = !root.contains(active) || active === root;
  if (tabbable.length === 0) {
    event.preventDefault();
    root.focus();
    return;
  }
  const first = tabbable[0];
  const last = tabbable[tabbable.length - 1];
  if (event.shiftKey && (active === first || outside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || outside)) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * `box` is the dialog element (it should carry tabindex="-1" so that it can hold the focus when
 * it has no control yet). `initial` picks the control that takes the focus first; without it,
 * or when it finds none, the first control Tab reaches.
 */
export function useDialogFocus(
  box: Ref<HTMLElement | null>,
  initial?: (box: HTMLElement) => HTMLElement | null | undefined,
): void {
  let opener: HTMLElement | null = null;
  const rescue = new MutationObserver(() => {
    const active = document.activeElement;
    if (openBoxes[openBoxes.length - 1] !== box || (active && active !== document.body)) return;
    box.value?.focus({ preventScroll: true });
  });

  onMounted(() => {
    if (box.value) rescue.observe(box.value, { childList: true, subtree: true });
    opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (openBoxes.length === 0) document.addEventListener('keydown', onDocumentKeydown);
    openBoxes.push(box);
    void nextTick(() => {
      const root = box.value;
      if (!root || root.contains(document.activeElement)) return;
      (initial?.(root) ?? tabbableIn(root)[0] ?? root).focus();
    });
  });

  onBeforeUnmount(() => {
    rescue.disconnect();
    const index = openBoxes.lastIndexOf(box);
    if (index >= 0) openBoxes.splice(index, 1);
    if (openBoxes.length === 0) document.removeEventListener('keydown', onDocumentKeydown);
    const active = document.activeElement;
    const focusWasInside = !active || active === document.body || !!box.value?.contains(active);
    if (focusWasInside && opener && opener !== document.body && opener.isConnected) opener.focus();
  });
}
