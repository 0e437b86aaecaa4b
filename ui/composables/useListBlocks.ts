// A long list shown in blocks of a few cards, each rebuilt only when one of its own cards changed:
// a selection, a detail merged into its record or a next page re-renders the screen, and only
// the blocks where something changed are rebuilt, not thousands of cards. A block is also what
// comes into the document as it nears the view (useBlockWindow): kept small, as the frame that
// draws it is a scroll frame too.
import { computed, type Ref } from 'vue';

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

/** Cards in a block. */
export const LIST_BLOCK_SIZE = 5;

export interface ListBlocksOptions<T> {
  items: Readonly<Ref<readonly T[]>>;
  /** Cards in a block: LIST_BLOCK_SIZE unless given. */
  size?: number;
  idOf: (item: T) => string;
  /** The id of the selected item, or ''. */
  selectedId: () => string;
}

export interface ListBlocks<T> {
  blocks: Readonly<Ref<ListBlock<T>[]>>;
  /** What a block's cards are made of, for the block's v-memo. */
  memo: (block: ListBlock<T>) => unknown[];
  /** An item's id: its card's key. */
  idOf: (item: T) => string;
  /** The block of the selected item, or -1. */
  selectedBlock: Readonly<Ref<number>>;
}

export function useListBlocks<T>({
  items,
  size = LIST_BLOCK_SIZE,
  idOf,
  selectedId,
}: ListBlocksOptions<T>): ListBlocks<T> {
  const blocks = computed(() => inBlocks(items.value, size));
  const selectedBlock = computed(() => {
    const id = selectedId();
    const at = id === '' ? -1 : items.value.findIndex((item) => idOf(item) === id);
    return at < 0 ? -1 : Math.floor(at / size);
  });

  /** What a block's cards are made of, for the block's v-memo: its records and the selected one
   *  among them. */
  const memo = (block: ListBlock<T>): unknown[] => [
    block.index === selectedBlock.value ? selectedId() : '',
    ...block.items,
  ];

  return { blocks, memo, idOf, selectedBlock };
}
