import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { defineComponent, ref, useTemplateRef } from 'vue';
import { useRovingList } from '@/composables/useRovingList';

const ids = ref<string[]>([]);
const selected = ref('');

/** A list of cards as the screens have them, with a selected one and a button after it. */
const List = defineComponent({
  setup() {
    useRovingList(useTemplateRef<HTMLElement>('list'), '.card');
    return { ids, selected };
  },
  template: `<div>
    <div ref="list">
      <button v-for="id in ids" :key="id" type="button" class="card" :class="{ selected: selected === id }" :data-id="id">{{ id }}</button>
      <button type="button" class="more">more</button>
    </div>
  </div>`,
});

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

async function mountList(cards: string[], chosen = '') {
  ids.value = cards;
  selected.value = chosen;
  wrapper = mount(List, { attachTo: document.body });
  await flushPromises();
  return wrapper;
}

/** The cards in the Tab order (tabindex 0). */
const tabStops = (view: VueWrapper) =>
  view
    .findAll('.card')
    .filter((card) => card.attributes('tabindex') === '0')
    .map((card) => card.text());

async function press(key: string): Promise<boolean> {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  document.activeElement?.dispatchEvent(event);
  await flushPromises();
  return event.defaultPrevented;
}

describe('a list of cards as one Tab stop', () => {
  it('enters on the selected card, else the first; the button after the list keeps its own stop', async () => {
    const view = await mountList(['a', 'b', 'c'], 'b');
    expect(tabStops(view)).toEqual(['b']);
    expect(view.find('.more').attributes('tabindex')).toBeUndefined();
    selected.value = '';
    await flushPromises();
    expect(tabStops(view)).toEqual(['a']);
  });

  it.each([
    { keys: ['ArrowDown'], focused: 'b' },
    { keys: ['ArrowRight', 'ArrowRight', 'ArrowLeft'], focused: 'b' },
    { keys: ['End'], focused: 'd' },
    { keys: ['End', 'ArrowDown'], focused: 'd' },
    { keys: ['End', 'Home', 'ArrowUp'], focused: 'a' },
  ])('$keys from the first card reach $focused, the one Tab stop', async ({ keys, focused }) => {
    const view = await mountList(['a', 'b', 'c', 'd']);
    (view.find('.card').element as HTMLElement).focus();
    for (const key of keys) expect(await press(key)).toBe(true);
    expect(document.activeElement?.textContent).toBe(focused);
    expect(tabStops(view)).toEqual([focused]);
  });

  it('leaves other keys alone, and keeps the card last reached as the stop when cards are added', async () => {
    const view = await mountList(['a', 'b']);
    (view.find('.card').element as HTMLElement).focus();
    expect(await press('Enter')).toBe(false);
    expect(await press('Tab')).toBe(false);
    await press('ArrowDown');
    ids.value = ['a', 'b', 'c', 'd'];
    await flushPromises();
    expect(tabStops(view)).toEqual(['b']);
    expect(view.findAll('.card').map((card) => card.attributes('tabindex'))).toEqual(['-1', '0', '-1', '-1']);
    // A card that goes takes its stop with it: the selected or first card has it again.
    ids.value = ['a', 'c', 'd'];
    await flushPromises();
    expect(tabStops(view)).toEqual(['a']);
  });

  it('moves Up and Down to the nearest card of the next row, measuring only the cards up to it', async () => {
    // Three columns of 100 x 50 laid out by hand, 3,000 cards: the engine of the tests lays out nothing.
    const view = await mountList(Array.from({ length: 3000 }, (_, at) => String(at)));
    const measured = new Set<number>();
    for (const [at, card] of view.findAll('.card').entries()) {
      const left = (at % 3) * 100 + (at === 4 ? 60 : 0);
      const top = Math.floor(at / 3) * 50;
      (card.element as HTMLElement).getBoundingClientRect = () => {
        measured.add(at);
        return DOMRect.fromRect({ x: left, y: top, width: 100, height: 50 });
      };
    }
    (view.findAll('.card')[1].element as HTMLElement).focus();
    const steps: Array<[string, string]> = [
      ['ArrowDown', '4'], // the middle of the row below, though it sits off centre
      ['ArrowDown', '8'], // from the off-centre card, the right-hand card is the nearest
      ['ArrowUp', '5'],
      ['ArrowUp', '2'],
      ['ArrowUp', '1'], // no row above: the card before
    ];
    const reached = [];
    for (const [key] of steps) {
      await press(key);
      reached.push((document.activeElement as HTMLElement).dataset.id);
    }
    expect(reached).toEqual(steps.map(([, id]) => id));
    expect(Math.max(...measured)).toBeLessThan(15);
  });
});
