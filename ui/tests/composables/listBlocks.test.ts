// A long list in blocks of a few cards: the blocks in order, and a block's memo changing only for a
// change among its own cards.
import { describe, expect, it } from 'vitest';
import { effectScope, ref } from 'vue';
import { inBlocks, useListBlocks } from '@/composables/useListBlocks';

describe('inBlocks', () => {
  it.each([
    { count: 0, size: 3, sizes: [] },
    { count: 2, size: 3, sizes: [2] },
    { count: 6, size: 3, sizes: [3, 3] },
    { count: 7, size: 3, sizes: [3, 3, 1] },
  ])('$count items in blocks of $size: $sizes', ({ count, size, sizes }) => {
    const items = Array.from({ length: count }, (_, index) => index);
    const blocks = inBlocks(items, size);
    expect(blocks.map((block) => block.items.length)).toEqual(sizes);
    expect(blocks.map((block) => block.index)).toEqual(sizes.map((_, index) => index));
    expect(blocks.flatMap((block) => block.items)).toEqual(items);
  });
});

const range = (from: number, to: number) => Array.from({ length: to - from }, (_, index) => from + index);

describe('useListBlocks', () => {
  it("changes a block's memo only for a change among its own cards", () => {
    const scope = effectScope();
    const rows = ref(range(0, 7).map((id) => ({ id: String(id) })));
    const selected = ref('1');
    const blocks = scope.run(() =>
      useListBlocks({
        items: rows,
        size: 3,
        idOf: (row) => row.id,
        selectedId: () => selected.value,
      }),
    )!;
    const memos = () => blocks.blocks.value.map((block) => blocks.memo(block));
    const same = (before: unknown[][], after: unknown[][]) =>
      after.map(
        (memo, index) =>
          memo.length === before[index].length && memo.every((dep, at) => Object.is(dep, before[index][at])),
      );

    let before = memos();
    selected.value = '4';
    expect(same(before, memos())).toEqual([false, false, true]);

    // A record replaced (a detail merged in): only its block.
    before = memos();
    rows.value = rows.value.map((row) => (row.id === '6' ? { ...row } : row));
    expect(same(before, memos())).toEqual([true, true, false]);

    // A next page: the last block grows, the others stay.
    before = memos();
    rows.value = [...rows.value, { id: '7' }];
    expect(same(before, memos())).toEqual([true, true, false]);
    scope.stop();
  });
});
