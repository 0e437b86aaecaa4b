// A part of a screen that re-renders its own controls (a form that closes on saving, a list that
// gives way to a spinner) would drop the keyboard focus on the page when the focused control
// goes; this hands it to a control that stays instead.
import { onBeforeUpdate, onUpdated, type Ref } from 'vue';

export function useFocusRescue(root: Ref<HTMLElement | null>, fallback: () => HTMLElement | null | undefined): void {
  let focusWasInside = false;
  onBeforeUpdate(() => {
    focusWasInside = !!root.value?.contains(document.activeElement);
  });
  onUpdated(() => {
    const active = document.activeElement;
    if (focusWasInside && (!active || active === document.body)) fallback()?.focus();
    focusWasInside = false;
  });
}
