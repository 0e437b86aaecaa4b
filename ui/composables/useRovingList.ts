// A long list of cards as one stop in the Tab order: Tab enters the list on its selected card (or
// the card last focused, or the first) and leaves it for what follows, so the detail beside an
// endless list stays in reach. Inside, the arrow keys move between the cards (Left and Right to
// the neighbours, Up and Down to the nearest card of the row above or below, which is the
// neighbour in a single column), Home and End to the ends; Enter and Space open a card as a
// click does.
import { onBeforeUnmount, onMounted, watch, type Ref } from 'vue';

export function useRovingList(list: Ref<HTMLElement | null>, cardSelector: string): void {
  let current: HTMLElement | null = null;
  let observer: MutationObserver | null = null;
  let observed: HTMLElement | null = null;

  const cards = () => Array.from(list.value?.querySelectorAll<HTMLElement>(cardSelector) ?? []);

  function entryCard(all: HTMLElement[]): HTMLElement | undefined {
    if (current && all.includes(current)) return current;
    return all.find((card) => card.classList.contains('selected')) ?? all[0];
  }

  /** One card in the Tab order, the others reached by the arrows. */
  function settle(): void {
    const all = cards();
    const entry = entryCard(all);
    for (const card of all) {
      const index = card === entry ? '0' : '-1';
      if (card.getAttribute('tabindex') !== index) card.setAttribute('tabindex', index);
    }
  }

  /**
   * The card of the row below (or above) card `index` whose centre is nearest to its own. Cards are
   * in reading order, so only the cards up to the far end of that row are measured, never a list
   * of thousands.
   */
  function rowNeighbour(all: HTMLElement[], index: number, down: boolean): HTMLElement | undefined {
    const here = all[index].getBoundingClientRect();
    const centre = here.left + here.width / 2;
    const step = down ? 1 : -1;
    let best: HTMLElement | undefined;
    let bestDistance = Infinity;
    let rowTop: number | null = null;
    for (let at = index + step; at >= 0 && at < all.length; at += step) {
      const box = all[at].getBoundingClientRect();
      if (rowTop === null) {
        // Cards still in the row of card `index`.
        const beyond = down
          ? box.top >= here.bottom - 1 && box.top > here.top
          : box.bottom <= here.top + 1 && box.top < here.top;
        if (!beyond) continue;
        rowTop = box.top;
      } else if (Math.abs(box.top - rowTop) >= 1) {
        break;
      }
      const distance = Math.abs(box.left + box.width / 2 - centre);
      if (distance < bestDistance) {
        best = all[at];
        bestDistance = distance;
      }
    }
    return best;
  }

  function onKeydown(event: KeyboardEvent): void {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const all = cards();
    const from = all.find((card) => card === event.target);
    if (!from) return;
    const index = all.indexOf(from);
    let next: HTMLElement | undefined;
    switch (event.key) {
      case 'ArrowRight':
        next = all[index + 1];
        break;
      case 'ArrowLeft':
        next = all[index - 1];
        break;
      case 'ArrowDown':
        next = rowNeighbour(all, index, true) ?? all[index + 1];
        break;
      case 'ArrowUp':
        next = rowNeighbour(all, index, false) ?? all[index - 1];
        break;
      case 'Home':
        next = all[0];
        break;
      case 'End':
        next = all[all.length - 1];
        break;
      default:
        return;
    }
    event.preventDefault();
    if (!next) return;
    current = next;
    settle();
    next.focus();
  }

  function onFocusin(event: FocusEvent): void {
    const card = cards().find((candidate) => candidate === event.target);
    if (!card || card === current) return;
    current = card;
    settle();
  }

  /** The list element may be replaced (a loading state in between): follow it. */
  function attach(): void {
    const element = list.value;
    if (element === observed) return;
    observed?.removeEventListener('keydown', onKeydown);
    observed?.removeEventListener('focusin', onFocusin);
    observed = element;
    element?.addEventListener('keydown', onKeydown);
    element?.addEventListener('focusin', onFocusin);
    observer?.disconnect();
    if (element)
      observer?.observe(element, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
    settle();
  }

  onMounted(() => {
    observer = new MutationObserver(settle);
    attach();
  });
  watch(list, attach, { flush: 'post' });
  onBeforeUnmount(() => {
    observer?.disconnect();
    observed?.removeEventListener('keydown', onKeydown);
    observed?.removeEventListener('focusin', onFocusin);
    observed = null;
  });
}
