// A long list in blocks of a page: the blocks in order, and the pictures left out of the blocks
// the pane's observer reports far, back when they come near, on every block the list now has.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { defineComponent, effectScope, ref, useTemplateRef } from 'vue';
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

/** Stands in for the engine's observer: the test says which blocks are in reach. */
class FakeObserver {
  static last: FakeObserver | null = null;
  readonly observed = new Set<Element>();
  constructor(
    readonly report: (entries: IntersectionObserverEntry[]) => void,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.last = this;
  }
  observe(target: Element) {
    this.observed.add(target);
  }
  unobserve(target: Element) {
    this.observed.delete(target);
  }
  disconnect() {
    this.observed.clear();
  }
  /** Reports the observed blocks `far` as out of reach and the others in reach. */
  see(far: number[]) {
    this.report(
      [...this.observed].map(
        (target) =>
          ({
            target,
            isIntersecting: !far.includes(Number((target as HTMLElement).dataset.block)),
          }) as unknown as IntersectionObserverEntry,
      ),
    );
  }
}

const items = ref<number[]>([]);

const List = defineComponent({
  setup() {
    const pane = useTemplateRef<HTMLElement>('pane');
    const list = useTemplateRef<HTMLElement>('list');
    return { blocks: useListBlocks({ items, size: 3, idOf: String, selectedId: () => '', pane, list }) };
  },
  template: `<div ref="pane"><div ref="list">
    <div v-for="block in blocks.blocks.value" :key="block.index" class="list-block" :data-block="block.index">
      <span v-for="item in block.items" :key="item" class="card" :class="{ pictured: blocks.isNear(block.index) }">{{ item }}</span>
    </div>
  </div></div>`,
});

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
  FakeObserver.last = null;
});

/** The cards shown with their pictures. */
const pictured = (view: VueWrapper) => view.findAll('.card.pictured').map((card) => Number(card.text()));
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, index) => from + index);

describe('useListBlocks', () => {
  it('leaves out the pictures of far blocks and brings them back, following the list as it changes', async () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    items.value = range(0, 8);
    wrapper = mount(List, { attachTo: document.body });
    await flushPromises();
    const observer = FakeObserver.last!;
    expect(observer.options.root).toBe(wrapper.element);
    expect(observer.observed.size).toBe(3);
    // Every picture until the observer says otherwise.
    expect(pictured(wrapper)).toEqual(range(0, 8));

    observer.see([0, 2]);
    await flushPromises();
    expect(pictured(wrapper)).toEqual([3, 4, 5]);

    // A next page: its block is watched too, and shows its pictures until reported far.
    items.value = range(0, 11);
    await flushPromises();
    expect(observer.observed.size).toBe(4);
    expect(pictured(wrapper)).toEqual([3, 4, 5, 9, 10]);

    observer.see([0, 1, 2]);
    await flushPromises();
    expect(pictured(wrapper)).toEqual([9, 10]);

    // A new first page with fewer blocks: the blocks it no longer has are forgotten, so when the
    // list grows again its new blocks show their pictures until reported far.
    items.value = range(20, 24);
    await flushPromises();
    expect(observer.observed.size).toBe(2);
    items.value = range(20, 32);
    await flushPromises();
    expect(observer.observed.size).toBe(4);
    expect(pictured(wrapper).filter((item) => item >= 26)).toEqual(range(26, 32));
    observer.see([]);
    await flushPromises();
    expect(pictured(wrapper)).toEqual(range(20, 32));
  });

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
        pane: ref(null),
        list: ref(null),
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

  it('shows every picture where the engine has no observer', async () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    items.value = range(0, 5);
    wrapper = mount(List, { attachTo: document.body });
    await flushPromises();
    expect(pictured(wrapper)).toEqual(range(0, 5));
  });
});
