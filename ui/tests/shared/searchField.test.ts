import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { nextTick } from 'vue';
import SearchField from '@/components/shared/SearchField.vue';
import ChannelRefreshButton from '@/components/shared/ChannelRefreshButton.vue';
import { createAppI18n } from '@/i18n';

const KEY = 'tamwick.search.history.community-zh-Hans';
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as unknown;

let wrapper: VueWrapper | null = null;

/** A field whose model follows its own update events, as a screen's v-model would. */
function mountField(props: Record<string, unknown> = {}) {
  const field = mount(SearchField, {
    props: {
      modelValue: '',
      storageKey: 'community-zh-Hans',
      recommendations: ['美食', ' 宠物 ', 'Pets', '美食', ''],
      'onUpdate:modelValue': (text: string) => field.setProps({ modelValue: text }),
      ...props,
    },
    global: { plugins: [createAppI18n('zh-Hans')] },
    attachTo: document.body,
  });
  wrapper = field;
  return field;
}

const chips = (field: VueWrapper) => field.findAll('.search-history-chip > button:first-child').map((b) => b.text());
const suggestions = (field: VueWrapper) => field.findAll('.search-recommendation-list button').map((b) => b.text());

async function typeAndEnter(field: VueWrapper, text: string) {
  const input = field.find('input');
  await input.setValue(text);
  await input.trigger('keydown', { key: 'Enter' });
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe('the search history', () => {
  it.each([
    {
      name: 'blanks collapse and the text goes first',
      before: ['old'],
      search: '  two   words ',
      emitted: 'two words',
      after: ['two words', 'old'],
    },
    {
      name: 'a capitalised repeat replaces the entry',
      before: ['pets', 'food'],
      search: 'PETS',
      emitted: 'PETS',
      after: ['PETS', 'food'],
    },
    {
      name: 'a ninth search drops the oldest',
      before: ['8', '7', '6', '5', '4', '3', '2', '1'],
      search: '9',
      emitted: '9',
      after: ['9', '8', '7', '6', '5', '4', '3', '2'],
    },
    { name: 'blanks only do nothing', before: ['kept'], search: '   ', emitted: null, after: ['kept'] },
    {
      name: 'a long text is cut to 60 characters',
      before: [],
      search: 'x'.repeat(70),
      emitted: 'x'.repeat(60),
      after: ['x'.repeat(60)],
    },
  ])('$name', async ({ before, search, emitted, after }) => {
    localStorage.setItem(KEY, JSON.stringify(before));
    const field = mountField();
    await typeAndEnter(field, search);
    expect(field.emitted('search')).toEqual(emitted === null ? undefined : [[emitted]]);
    if (emitted !== null) expect(field.emitted('update:modelValue')?.at(-1)).toEqual([emitted]);
    expect(stored() ?? []).toEqual(after);
  });

  it.each([
    ['an object', '{"a":"b"}'],
    ['broken JSON', '[oops'],
  ])('reads %s in storage as no history and overwrites it on the next change', async (_name, raw) => {
    localStorage.setItem(KEY, raw);
    const field = mountField();
    await field.find('input').trigger('focus');
    expect(chips(field)).toEqual([]);
    await typeAndEnter(field, 'new');
    expect(stored()).toEqual(['new']);
  });

  it('remembers typed text 120 ms after the field is left, without a search', async () => {
    const field = mountField();
    const input = field.find('input');
    await input.trigger('focus');
    await input.setValue('left behind');
    await input.trigger('blur');
    vi.advanceTimersByTime(119);
    expect(stored()).toBeNull();
    vi.advanceTimersByTime(1);
    await nextTick();
    expect(stored()).toEqual(['left behind']);
    expect(field.emitted('search')).toBeUndefined();
    expect(field.find('.search-suggestion-panel').exists()).toBe(false);
  });

  it('switches to the other language history when the storage key changes', async () => {
    localStorage.setItem('tamwick.search.history.community-ko', JSON.stringify(['맛집']));
    localStorage.setItem(KEY, JSON.stringify(['美食']));
    const field = mountField();
    await field.find('input').trigger('focus');
    expect(chips(field)).toEqual(['美食']);
    await field.setProps({ storageKey: 'community-ko' });
    expect(chips(field)).toEqual(['맛집']);
  });
});

describe('the suggestion panel', () => {
  it('shows suggestions once each, none that repeat a history entry ignoring case', async () => {
    localStorage.setItem(KEY, JSON.stringify(['pets']));
    const field = mountField();
    expect(field.find('.search-suggestion-panel').exists()).toBe(false);
    await field.find('input').trigger('focus');
    expect(chips(field)).toEqual(['pets']);
    expect(suggestions(field)).toEqual(['美食', '宠物']);
  });

  it('keeps the focus on a press inside it, and searches for a picked suggestion despite the blur', async () => {
    const field = mountField();
    const input = field.find('input');
    await input.trigger('focus');
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    field.find('.search-suggestion-panel').element.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    // Even if the input did lose the focus, the click within the grace still searches.
    await input.trigger('blur');
    await field.findAll('.search-recommendation-list button')[1].trigger('click');
    vi.runAllTimers();
    expect(field.emitted('search')).toEqual([['宠物']]);
    expect(stored()).toEqual(['宠物']);
  });

  it('removes one entry or clears all and stays open; Escape closes it', async () => {
    localStorage.setItem(KEY, JSON.stringify(['a', 'b', 'c']));
    const field = mountField();
    const input = field.find('input');
    await input.trigger('focus');
    const remove = field.findAll('.search-history-remove')[1];
    expect(remove.attributes('aria-label')).toBe('删除 b 搜索记录');
    await remove.trigger('click');
    expect(chips(field)).toEqual(['a', 'c']);
    expect(stored()).toEqual(['a', 'c']);
    expect(field.emitted('search')).toBeUndefined();
    await field.find('.search-history-clear').trigger('click');
    expect(stored()).toEqual([]);
    expect(field.find('.search-suggestion-panel').exists()).toBe(true);
    await input.trigger('keydown', { key: 'Escape' });
    expect(field.find('.search-suggestion-panel').exists()).toBe(false);
  });
});

describe('the suggestion panel by keyboard', () => {
  /** Presses a key in the input; answers whether the field took the key's default action away. */
  async function press(field: VueWrapper, key: string): Promise<boolean> {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    field.find('input').element.dispatchEvent(event);
    await nextTick();
    return event.defaultPrevented;
  }

  /** The text of the chip the input names as its active descendant, or null. */
  function activeChip(field: VueWrapper): string | null {
    const id = field.find('input').attributes('aria-activedescendant');
    if (id === undefined) return null;
    const chip = document.getElementById(id);
    expect(chip?.getAttribute('aria-selected')).toBe('true');
    return chip?.textContent?.trim() ?? 'missing';
  }

  async function focusedField(history: string[]) {
    localStorage.setItem(KEY, JSON.stringify(history));
    const field = mountField();
    const input = field.find('input');
    (input.element as HTMLInputElement).focus();
    await input.trigger('focus');
    return field;
  }

  // Chips in order: the history a, b, then the suggestions 美食, 宠物, Pets.
  it.each([
    { keys: ['ArrowDown'], active: 'a', open: true },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowRight'], active: '美食', open: true },
    { keys: ['ArrowDown', 'ArrowRight', 'ArrowLeft'], active: 'a', open: true },
    { keys: Array(9).fill('ArrowDown'), active: 'Pets', open: true },
    { keys: ['ArrowDown', 'ArrowUp'], active: null, open: true },
    { keys: ['ArrowDown', 'ArrowDown', 'Escape'], active: null, open: true },
    { keys: ['ArrowDown', 'Escape', 'Escape'], active: null, open: false },
    { keys: ['Escape', 'ArrowDown'], active: null, open: true },
    { keys: ['Escape', 'ArrowDown', 'ArrowDown'], active: 'a', open: true },
  ])('$keys reach $active (panel open: $open)', async ({ keys, active, open }) => {
    const field = await focusedField(['a', 'b']);
    for (const key of keys) await press(field, key);
    expect(activeChip(field)).toBe(active);
    expect(field.find('.search-suggestion-panel').exists()).toBe(open);
    expect(field.find('input').attributes('aria-expanded')).toBe(String(open));
    expect(field.emitted('search')).toBeUndefined();
  });

  it('leaves Left, Right and Up to the caret while the member is on the text', async () => {
    const field = await focusedField(['a']);
    expect(await press(field, 'ArrowLeft')).toBe(false);
    expect(await press(field, 'ArrowRight')).toBe(false);
    expect(await press(field, 'ArrowUp')).toBe(false);
    expect(activeChip(field)).toBeNull();
    expect(await press(field, 'ArrowDown')).toBe(true);
    expect(await press(field, 'ArrowRight')).toBe(true);
    expect(activeChip(field)).toBe('美食');
  });

  it('searches for the active chip with Enter and keeps the focus in the input', async () => {
    const field = await focusedField(['a', 'b']);
    await field.find('input').setValue('typed');
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']) await press(field, key);
    expect(activeChip(field)).toBe('宠物');
    expect(await press(field, 'Enter')).toBe(true);
    expect(field.emitted('search')).toEqual([['宠物']]);
    expect(field.emitted('update:modelValue')?.at(-1)).toEqual(['宠物']);
    expect(stored()).toEqual(['宠物', 'a', 'b']);
    expect(field.find('.search-suggestion-panel').exists()).toBe(false);
    expect(document.activeElement).toBe(field.find('input').element);
  });

  it('searches for the typed text with Enter when no chip is active, and typing leaves the chips', async () => {
    const field = await focusedField(['a']);
    await press(field, 'ArrowDown');
    await field.find('input').setValue('own words');
    expect(activeChip(field)).toBeNull();
    await press(field, 'Enter');
    expect(field.emitted('search')).toEqual([['own words']]);
  });

  it('removes the active history entry with Delete and stays on the next chip; Delete on a suggestion does nothing', async () => {
    const field = await focusedField(['a', 'b', 'c']);
    await press(field, 'ArrowDown');
    await press(field, 'ArrowDown');
    expect(await press(field, 'Delete')).toBe(true);
    expect(stored()).toEqual(['a', 'c']);
    expect(activeChip(field)).toBe('c');
    await press(field, 'Delete');
    expect(stored()).toEqual(['a']);
    expect(activeChip(field)).toBe('美食');
    expect(await press(field, 'Delete')).toBe(false);
    expect(suggestions(field)).toEqual(['美食', '宠物', 'Pets']);
    expect(field.find('.search-suggestion-panel').exists()).toBe(true);
    expect(field.emitted('search')).toBeUndefined();
  });

  it('is a combobox over two listboxes whose chips stay out of the Tab order', async () => {
    const field = await focusedField(['a']);
    const input = field.find('input');
    expect(input.attributes('role')).toBe('combobox');
    const lists = field.findAll('[role="listbox"]');
    expect(lists.map((list) => list.classes()[0])).toEqual(['search-history-list', 'search-recommendation-list']);
    expect(input.attributes('aria-controls')?.split(' ')).toEqual(lists.map((list) => list.attributes('id')));
    expect(lists.map((list) => document.getElementById(list.attributes('aria-labelledby') ?? '')?.textContent)).toEqual(
      ['最近搜索', '推荐搜索'],
    );
    expect(field.findAll('[role="option"]').map((option) => option.text())).toEqual(['a', '美食', '宠物', 'Pets']);
    expect(field.findAll('.search-suggestion-panel button').every((b) => b.attributes('tabindex') === '-1')).toBe(true);
    await press(field, 'Escape');
    expect(input.attributes('aria-controls')).toBeUndefined();
  });
});

describe('the refresh button', () => {
  it('refreshes when idle; while busy it is disabled and its icon turns', async () => {
    const button = mount(ChannelRefreshButton, {
      props: { busy: false },
      global: { plugins: [createAppI18n('zh-Hans')] },
    });
    await button.trigger('click');
    expect(button.emitted('refresh')).toHaveLength(1);
    expect(button.attributes('aria-label')).toBe('刷新');
    await button.setProps({ busy: true });
    expect(button.attributes('disabled')).toBeDefined();
    expect(button.find('svg').classes()).toContain('spin');
    await button.trigger('click');
    expect(button.emitted('refresh')).toHaveLength(1);
    button.unmount();
  });
});
