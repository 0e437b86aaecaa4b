// A part of a screen that re-renders its own controls (a form that closes on saving, a list that
// gives way to a spinner and comes back) would drop the keyboard focus on the page when the
// focused control goes. This puts it back on the same control of the same entry when the entry
// comes back (entries carry a data-*-id or data-*-key attribute), or else on the control that
// `fallback` names. When neither is there yet (the list is still loading), the first later
// render that offers one gets it, unless the focus went elsewhere meanwhile.
import { onBeforeUpdate, onUpdated, type Ref } from 'vue';

interface FocusedPlace {
  /** The entry's identifying attribute and value, or null outside any entry. */
  entry: { name: string; value: string } | null;
  /** A selector for the control within the entry: its tag and first class. */
  control: string;
  /** Which of the entry's controls of that kind it was (a quantity's minus and plus). */
  nth: number;
}

function focusIsLost(): boolean {
  return !document.activeElement || document.activeElement === document.body;
}

function placeOf(element: Element, root: HTMLElement): FocusedPlace {
  const firstClass = element.classList[0];
  const control = firstClass
    ? `${element.tagName.toLowerCase()}.${escapeClassName(firstClass)}`
    : element.tagName.toLowerCase();
  for (let node: Element | null = element; node && node !== root; node = node.parentElement) {
    const attribute = Array.from(node.attributes).find((a) => /^data-[\w-]+-(id|key)$/.test(a.name));
    if (attribute) {
      const nth = node === element ? 0 : Array.from(node.querySelectorAll(control)).indexOf(element);
      return { entry: { name: attribute.name, value: attribute.value }, control, nth: Math.max(nth, 0) };
    }
  }
  return { entry: null, control, nth: 0 };
}

/** Class names here are plain words; this keeps a stray character from breaking the query. */
function escapeClassName(text: string): string {
  return text.replace(/[^\w-]/g, (character) => `\\${character}`);
}

/** The same control of the same entry: the element, or 'later' while it is there but disabled
 *  (an entry whose action still runs). An entry may be shown twice (a product's card and its
 *  detail): the one that has the control is meant. */
function findPlace(root: HTMLElement, place: FocusedPlace): HTMLElement | 'later' | null {
  if (!place.entry) return null;
  const { name, value } = place.entry;
  const control = Array.from(root.querySelectorAll(`[${name}]`))
    .filter((entry) => entry.getAttribute(name) === value)
    .map((entry) => {
      if (entry.matches(place.control)) return entry;
      const kind = entry.querySelectorAll(place.control);
      return kind[place.nth] ?? kind[0];
    })
    .find((found) => found);
  if (!(control instanceof HTMLElement)) return null;
  return control.matches(':disabled') ? 'later' : control;
}

/** How many renders a disabled control is waited for before the fallback takes the focus. */
const DISABLED_PATIENCE = 5;

export function useFocusRescue(root: Ref<HTMLElement | null>, fallback: () => HTMLElement | null | undefined): void {
  let lostFrom: FocusedPlace | null = null;
  let focusWasInside = false;
  let waiting = 0;
  onBeforeUpdate(() => {
    const active = document.activeElement;
    focusWasInside = !!root.value && !!active && root.value.contains(active);
    if (focusWasInside && root.value && active) lostFrom = placeOf(active, root.value);
  });
  onUpdated(() => {
    if ((focusWasInside || waiting > 0) && focusIsLost() && root.value) {
      const same = lostFrom ? findPlace(root.value, lostFrom) : null;
      const target =
        same === 'later' && waiting < DISABLED_PATIENCE ? null : same instanceof HTMLElement ? same : fallback();
      target?.focus();
      waiting = target ? 0 : waiting + 1;
    } else {
      waiting = 0;
    }
    if (waiting === 0) lostFrom = null;
    focusWasInside = false;
  });
}
