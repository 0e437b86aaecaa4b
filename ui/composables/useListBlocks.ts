// A long list shown in blocks of a page each. The blocks far from view (`.list-block.far`) are
// skipped by the engine, and their cards leave out their pictures: thousands of lazy pictures
// the engine would track on every frame of a scroll. A block counts as near until the pane's
// observer says it is far, so a list without that observer is shown whole.
import { computed, onBeforeUnmount, shallowRef, watch, type Ref } from 'vue';

/** How far beyond the pane's edges a block still shows its pictures. */
export const NEAR_MARGIN_PX = 1600;

export interface ListBlock<T> {
  /** The block's place in the list: its key, so a block keeps its element as pages are added. */
  index: number;
  items: T[];
}

/** `items` in blocks of `size`, in order, the last one possibly shorter. */
export function inBlocks<T>(items: readonly T[], size: number): ListBlock<T>[] {
  const blocks: ListBlock<T>[] = [];
  for (let start = 0; start < items.length; start += size)
    blocks.push({ index: blocks.length, items: items.slice(start, start + size) });
  return blocks;
}

export interface ListBlocksOptions<T> {
  items: Readonly<Ref<readonly T[]>>;
  size: number;
  idOf: (item: T) => string;
  /** The id of the selected item, or ''. */
  selectedId: () => string;
  /** The pane that scrolls the list, and the list whose children are the blocks. */
  pane: Readonly<Ref<HTMLElement | null | undefined>>;
  list: Readonly<Ref<HTMLElement | null | undefined>>;
}

export interface ListBlocks<T> {
  blocks: Readonly<Ref<ListBlock<T>[]>>;
  /** Whether the cards of block `index` show their pictures. */
  isNear: (index: number) => boolean;
  /** What a block's cards are made of, for the block's v-memo. */
  memo: (block: ListBlock<T>) => unknown[];
  /** An item's id: its card's key. */
  idOf: (item: T) => string;
}

export function useListBlocks<T>({ items, size, idOf, selectedId, pane, list }: ListBlocksOptions<T>): ListBlocks<T> {
  const blocks = computed(() => inBlocks(items.value, size));
  // The block of the selected item, or -1.
  const selectedBlock = computed(() => {
    const id = selectedId();
    const at = id === '' ? -1 : items.value.findIndex((item) => idOf(item) === id);
    return at < 0 ? -1 : Math.floor(at / size);
  });
  // The indexes of the blocks last seen far from the pane's view.
  const far = shallowRef<ReadonlySet<number>>(new Set());
  let observer: IntersectionObserver | null = null;
  let observedPane: HTMLElement | null = null;
  // The block elements the observer watches.
  let watched = new Set<Element>();

  function onSeen(entries: IntersectionObserverEntry[]): void {
    const next = new Set(far.value);
    for (const entry of entries) {
      if (!watched.has(entry.target)) continue;
      const index = Number((entry.target as HTMLElement).dataset.block);
      if (entry.isIntersecting) next.delete(index);
      else next.add(index);
    }
    if (next.size !== far.value.size || [...next].some((index) => !far.value.has(index))) far.value = next;
  }

  /** Watches the blocks now in the list, on the pane now shown. */
  function observe(): void {
    if (typeof IntersectionObserver === 'undefined') return;
    const root = pane.value ?? null;
    if (root !== observedPane) {
      observer?.disconnect();
      watched = new Set();
      observer = root ? new IntersectionObserver(onSeen, { root, rootMargin: `${NEAR_MARGIN_PX}px 0px` }) : null;
      observedPane = root;
    }
    if (!observer) return;
    const current = new Set(list.value?.querySelectorAll(':scope > .list-block') ?? []);
    for (const block of watched) if (!current.has(block)) observer.unobserve(block);
    for (const block of current) if (!watched.has(block)) observer.observe(block);
    watched = current;
    // Blocks gone (a shorter list) are far no more: a new block in their place starts near.
    if ([...far.value].some((index) => index >= current.size))
      far.value = new Set([...far.value].filter((index) => index < current.size));
  }

  watch([blocks, pane, list], observe, { flush: 'post' });
  onBeforeUnmount(() => {
    observer?.disconnect();
    observer = null;
  });

  /** Whether the cards of block `index` show their pictures. */
  const isNear = (index: number) => !far.value.has(index);

  /**
   * What a block's cards are made of, for the block's v-memo: its records, the selected one among
   * them and whether it is near. A selection or a detail re-renders the screen; only the blocks
   * where one of these changed are rebuilt, not thousands of cards.
   */
  const memo = (block: ListBlock<T>): unknown[] => [
    block.index === selectedBlock.value ? selectedId() : '',
    isNear(block.index),
    ...block.items,
  ];

  return { blocks, isNear, memo, idOf };
}
