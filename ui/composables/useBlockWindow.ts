// The blocks of a long list kept in the document only near the view. Every frame the engine lays
// out and draws the whole document, so with thousands of cards each frame costs the thousands; a
// block further than a view's height from what the list's pane shows is left as an empty box of
// the height it had, and the pane scrolls as if it were there. Some blocks always stay drawn:
// the first and the last (Home and End reach them), the selected card's, and the card last
// focused with its neighbours (Tab comes back to that card, and the arrow keys step from it).
// A block not measured yet is drawn, and measured as the engine reports it going out of reach.
import { onBeforeUnmount, onMounted, shallowRef } from 'vue';

export interface BlockWindowOptions {
  /** The number of blocks. */
  count: () => number;
  /** What block `index` holds now (its first and last card, say): a height measured for other
   *  cards is not this block's. */
  contentOf: (index: number) => string;
  /** Blocks drawn wherever they are (the selected card's); -1 for none. */
  pinned: () => number[];
}

export interface BlockWindow {
  /** Whether block `index` is drawn; if not, it is an empty box of `height(index)` pixels. */
  shown: (index: number) => boolean;
  height: (index: number) => number;
  /** The template ref of block `index`'s element (one function per block, so it stays the same). */
  refOf: (index: number) => (element: unknown) => void;
  /** A card in block `index` got the focus. */
  focused: (index: number) => void;
}

/** Blocks drawn beside the view: within this share of the pane's height above and below it. */
const NEAR_MARGIN = '100% 0px';

interface Measure {
  content: string;
  height: number;
}

/** Whether block `index` of `count` is drawn. */
function blockShown(
  index: number,
  count: number,
  near: ReadonlySet<number>,
  measured: boolean,
  pinned: readonly number[],
): boolean {
  return !measured || near.has(index) || index === 0 || index === count - 1 || pinned.includes(index);
}

/** The nearest ancestor of `element` that scrolls, or null for the window's own viewport. */
function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    if (/(auto|scroll|overlay)/.test(getComputedStyle(at).overflowY)) return at;
  }
  return null;
}

export function useBlockWindow({ count, contentOf, pinned }: BlockWindowOptions): BlockWindow {
  const near = shallowRef<ReadonlySet<number>>(new Set());
  const measures = shallowRef<ReadonlyMap<number, Measure>>(new Map());
  const focusedBlock = shallowRef(-1);
  const elements = new Map<number, HTMLElement>();
  const refs = new Map<number, (element: unknown) => void>();
  let observer: IntersectionObserver | null = null;
  let mounted = false;

  const measureOf = (index: number): Measure | undefined => {
    const measure = measures.value.get(index);
    return measure && measure.content === contentOf(index) ? measure : undefined;
  };

  function onEntries(entries: IntersectionObserverEntry[]): void {
    let nextNear: Set<number> | null = null;
    let nextMeasures: Map<number, Measure> | null = null;
    for (const entry of entries) {
      const index = Number((entry.target as HTMLElement).dataset.block);
      if (elements.get(index) !== entry.target) continue;
      if (entry.isIntersecting) {
        if (near.value.has(index)) continue;
        nextNear ??= new Set(near.value);
        nextNear.add(index);
      } else {
        if (near.value.has(index)) {
          nextNear ??= new Set(near.value);
          nextNear.delete(index);
        }
        // Out of reach: its height is what its empty box keeps.
        const height = entry.boundingClientRect.height;
        const content = contentOf(index);
        const known = measures.value.get(index);
        if (known?.content === content && known.height === height) continue;
        nextMeasures ??= new Map(measures.value);
        nextMeasures.set(index, { content, height });
      }
    }
    if (nextMeasures) measures.value = nextMeasures;
    if (nextNear) near.value = nextNear;
  }

  function track(index: number, element: HTMLElement | null): void {
    const before = elements.get(index);
    if (before === element) return;
    if (before) observer?.unobserve(before);
    if (!element) {
      elements.delete(index);
      return;
    }
    elements.set(index, element);
    if (observer) observer.observe(element);
    else startObserving();
  }

  /** Reports on the blocks once the list is in the document, where its scrolling pane is found
   *  (a block's template ref may come while its list is still being built). Without the
   *  engine's intersection reports (a test's document) every block stays drawn. */
  function startObserving(): void {
    const first = elements.values().next().value;
    if (!mounted || !first || typeof IntersectionObserver === 'undefined') return;
    observer = new IntersectionObserver(onEntries, { root: scrollParent(first), rootMargin: NEAR_MARGIN });
    for (const element of elements.values()) observer.observe(element);
  }

  onMounted(() => {
    mounted = true;
    startObserving();
  });

  const neighbours = (index: number) => (index < 0 ? [] : [index - 1, index, index + 1]);

  onBeforeUnmount(() => {
    observer?.disconnect();
    observer = null;
    elements.clear();
  });

  return {
    shown: (index) =>
      blockShown(index, count(), near.value, measureOf(index) !== undefined, [
        ...pinned(),
        ...neighbours(focusedBlock.value),
      ]),
    height: (index) => measureOf(index)?.height ?? 0,
    refOf: (index) => {
      let ref = refs.get(index);
      if (!ref) {
        ref = (element) => track(index, element instanceof HTMLElement ? element : null);
        refs.set(index, ref);
      }
      return ref;
    },
    focused: (index) => {
      focusedBlock.value = index;
    },
  };
}
