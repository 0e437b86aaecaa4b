// A part of a screen that re-renders its own controls (a form that closes on saving, a list that
// gives way to a spinner) would drop the keyboard focus on the page when the focused control
// goes; this hands it to a control that stays instead. When there is none yet (the list is still
// loading), the first later render that offers one gets it, unless the focus went elsewhere.
import { onBeforeUpdate, onUpdated, type Ref } from 'vue';

function focusIsLost(): boolean {
  return !document.activeElement || document.activeElement === document.body;
}

export function useFocusRescue(root: Ref<HTMLElement | null>, fallback: () => HTMLElement | null | undefined): void {
  let focusWasInside = false;
  let waiting = false;
  onBeforeUpdate(() => {
    focusWasInside = !!root.value?.contains(document.activeElement);
  });
  onUpdated(() => {
    if ((focusWasInside || waiting) && focusIsLost()) {
      const target = fallback();
      target?.focus();
      waiting = !target;
    } else {
      waiting = false;
    }
    focusWasInside = false;
  });
}
