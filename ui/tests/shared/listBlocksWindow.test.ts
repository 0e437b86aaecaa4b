// A long list leaves its blocks far from view out of the document, as empty boxes of their
// height: driven here by a stand-in for the engine's intersection reports.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { defineComponent, h, ref } from 'vue';
import ListBlocks from '@/components/shared/ListBlocks.vue';
import { useListBlocks } from '@/composables/useListBlocks';

interface Row {
  id: string;
}

let report: (entries: { block: number; near: boolean; height?: number }[]) => void = () => {};

class StandInObserver {
  private targets: Element[] = [];
  constructor(callback: IntersectionObserverCallback) {
    report = (entries) =>
      callback(
        entries.map(({ block, near, height = 0 }) => {
          const target = this.targets.find((element) => (element as HTMLElement).dataset.block === String(block))!;
          return { target, isIntersecting: near, boundingClientRect: { height } } as IntersectionObserverEntry;
        }),
        this as unknown as IntersectionObserver,
      );
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  unobserve(target: Element) {
    this.targets = this.targets.filter((element) => element !== target);
  }
  disconnect() {
    this.targets = [];
  }
}

beforeEach(() => vi.stubGlobal('IntersectionObserver', StandInObserver));
afterEach(() => vi.unstubAllGlobals());

const rows = (prefix: string, count: number): Row[] =>
  Array.from({ length: count }, (_, index) => ({ id: `${prefix}${index}` }));

function mountList(items: Row[]) {
  const list = ref(items);
  const selected = ref('');
  const Host = defineComponent(() => {
    const blocks = useListBlocks({ items: list, size: 3, idOf: (row) => row.id, selectedId: () => selected.value });
    return () =>
      h(
        ListBlocks<Row>,
        { blocks, memoKey: 'zh-Hans' },
        { default: ({ item }: { item: Row }) => h('button', { class: 'card', 'data-id': item.id }, item.id) },
      );
  });
  const wrapper = mount(Host, { attachTo: document.body });
  /** Per block: its cards' ids, or its height as an empty box. */
  const shape = () =>
    wrapper.findAll('.list-block').map((block) => {
      const cards = block.findAll('.card');
      return cards.length ? cards.map((card) => card.text()).join(',') : (block.element as HTMLElement).style.height;
    });
  return { wrapper, list, selected, shape };
}

describe('the blocks of a long list', () => {
  it('draws near blocks and pinned ones, the others as boxes of the height they had', async () => {
    const { wrapper, list, selected, shape } = mountList(rows('a', 15));
    // Not measured yet: every block drawn.
    expect(shape()).toEqual(['a0,a1,a2', 'a3,a4,a5', 'a6,a7,a8', 'a9,a10,a11', 'a12,a13,a14']);

    report([
      { block: 0, near: true },
      { block: 1, near: true },
      { block: 2, near: false, height: 300 },
      { block: 3, near: false, height: 310 },
      { block: 4, near: false, height: 320 },
    ]);
    await wrapper.vm.$nextTick();
    // The first and last blocks stay drawn (Home and End reach them).
    expect(shape()).toEqual(['a0,a1,a2', 'a3,a4,a5', '300px', '310px', 'a12,a13,a14']);

    // The selected card's block stays drawn, and so do the blocks around the card last focused.
    selected.value = 'a7';
    await wrapper.vm.$nextTick();
    expect(shape()).toEqual(['a0,a1,a2', 'a3,a4,a5', 'a6,a7,a8', '310px', 'a12,a13,a14']);
    selected.value = '';
    await wrapper.find('[data-id="a13"]').trigger('focusin');
    expect(shape()).toEqual(['a0,a1,a2', 'a3,a4,a5', '300px', 'a9,a10,a11', 'a12,a13,a14']);

    // Other cards in the same places (a new filter): a height measured for the old ones is not
    // theirs, so the blocks are drawn until measured again.
    list.value = rows('b', 15);
    await wrapper.vm.$nextTick();
    expect(shape()).toEqual(['b0,b1,b2', 'b3,b4,b5', 'b6,b7,b8', 'b9,b10,b11', 'b12,b13,b14']);
    wrapper.unmount();
  });
});
