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
