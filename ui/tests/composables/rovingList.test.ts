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
});
