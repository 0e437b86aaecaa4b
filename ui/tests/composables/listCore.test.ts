// The list core every list screen is built on: paging without repeats, the keyword's debounce,
// the scroll trigger, the read-once hand-offs, and late answers that never show.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { effectScope, ref } from 'vue';
import { takeHandOff } from '@/composables/handOff';
import { latestOnly } from '@/composables/latestOnly';
import { KEYWORD_DEBOUNCE_MS, useListKeyword } from '@/composables/useListKeyword';
import { useLoadMoreNearEnd } from '@/composables/useLoadMoreNearEnd';
import { usePagedList, type ListPage } from '@/composables/usePagedList';
import { deferred, type Deferred } from '../support/deferred';

interface Row {
  id: string;
}
const rows = (...ids: string[]): Row[] => ids.map((id) => ({ id }));
const ids = (list: { items: { value: Row[] } }) => list.items.value.map((row) => row.id);

/** A paged list whose every request waits for the test to answer it. */
function heldList() {
  const asked: { page: number; answer: Deferred<ListPage<Row>> }[] = [];
  const list = usePagedList<Row>({
    fetchPage: (page) => {
      const answer = deferred<ListPage<Row>>();
      asked.push({ page, answer });
      return answer.promise;
    },
    idOf: (row) => row.id,
  });
  return { list, asked };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  sessionStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('paging', () => {
  it('shows the first page once each and without empty ids, appends next pages without repeats', async () => {
    const { list, asked } = heldList();
    const first = list.reload();
    expect(list.loading.value).toBe(true);
    asked[0].answer.resolve({ items: rows('1', '2', '1', ''), hasMore: true });
    expect(await first).not.toBeNull();
    expect([ids(list), list.page.value, list.hasMore.value, list.loading.value]).toEqual([['1', '2'], 1, true, false]);

    void list.loadMore();
    void list.loadMore();
    expect(asked.map((request) => request.page)).toEqual([1, 2]);
    asked[1].answer.resolve({ items: rows('2', '3', '3'), hasMore: false });
    await flushPromises();
    expect([ids(list), list.page.value, list.hasMore.value, list.loadingMore.value]).toEqual([
      ['1', '2', '3'],
      2,
      false,
      false,
    ]);
    void list.loadMore();
    expect(asked).toHaveLength(2);
  });

  it('leaves the list as it was when a next page fails, and asks for the same page again', async () => {
    const { list, asked } = heldList();
    void list.reload();
    asked[0].answer.resolve({ items: rows('1'), hasMore: true });
    await flushPromises();
    void list.loadMore();
    asked[1].answer.reject(new Error('API_ERROR'));
    await flushPromises();
    expect([ids(list), list.page.value, list.loadingMore.value]).toEqual([['1'], 1, false]);
    void list.loadMore();
    expect(asked[2].page).toBe(2);
  });

  it('throws the failure of the newest first page and leaves the list to the screen', async () => {
    const { list, asked } = heldList();
    void list.reload();
    asked[0].answer.resolve({ items: rows('1'), hasMore: false });
    await flushPromises();
    const failing = list.reload();
    asked[1].answer.reject(new Error('API_ERROR'));
    await expect(failing).rejects.toThrow('API_ERROR');
    expect([ids(list), list.loading.value]).toEqual([['1'], false]);
  });

  it('hands the whole answer of a first page asked through the screen', async () => {
    const { list } = heldList();
    const answer = await list.reload(async () => ({ items: rows('9'), hasMore: false, categories: ['c'] }));
    expect(answer?.categories).toEqual(['c']);
    expect(ids(list)).toEqual(['9']);
  });
});

describe('late answers never show', () => {
  // Each case: the requests made in order, then the order in which they are answered.
  it.each([
    {
      name: 'a next page answering after a reload started, before the new first page',
      steps: (list: ReturnType<typeof heldList>['list']) => [list.loadMore(), list.reload()],
      answers: [
        [1, rows('old-2')],
        [2, rows('new-1')],
      ],
      shown: ['new-1'],
    },
    {
      name: 'a next page answering after the new first page',
      steps: (list: ReturnType<typeof heldList>['list']) => [list.loadMore(), list.reload()],
      answers: [
        [2, rows('new-1')],
        [1, rows('old-2')],
      ],
      shown: ['new-1'],
    },
    {
      name: 'two first pages answering out of order',
      steps: (list: ReturnType<typeof heldList>['list']) => [list.reload(), list.reload()],
      answers: [
        [2, rows('newer')],
        [1, rows('older')],
      ],
      shown: ['newer'],
    },
    {
      name: 'an older first page failing after the newer one answered',
      steps: (list: ReturnType<typeof heldList>['list']) => [list.reload(), list.reload()],
      answers: [
        [2, rows('newer')],
        [1, null],
      ],
      shown: ['newer'],
    },
  ])('drops $name', async ({ steps, answers, shown }) => {
    const { list, asked } = heldList();
    void list.reload();
    asked[0].answer.resolve({ items: rows('start'), hasMore: true });
    await flushPromises();
    const outcomes = steps(list).map((pending) => pending.catch((failure: Error) => failure.message));
    for (const [index, items] of answers as [number, Row[] | null][]) {
      if (items) asked[index].answer.resolve({ items, hasMore: true });
      else asked[index].answer.reject(new Error('API_ERROR'));
      await flushPromises();
    }
    await Promise.all(outcomes);
    expect(ids(list)).toEqual(shown);
    expect([list.loading.value, list.loadingMore.value, list.page.value]).toEqual([false, false, 1]);
    // The new list pages from its own page 2.
    void list.loadMore();
    expect(asked.at(-1)?.page).toBe(2);
  });

  it('drops every answer once the list is invalidated (the member changed, the screen left)', async () => {
    const { list, asked } = heldList();
    const first = list.reload();
    list.invalidate();
    asked[0].answer.resolve({ items: rows('1'), hasMore: true });
    expect(await first).toBeNull();
    expect([ids(list), list.loading.value]).toEqual([[], false]);
  });

  it('lets only the newest detail change the screen', () => {
    const shown = latestOnly();
    const postA = shown.begin();
    const postB = shown.begin();
    expect([shown.isCurrent(postA), shown.isCurrent(postB)]).toEqual([false, true]);
    shown.invalidate();
    expect(shown.isCurrent(postB)).toBe(false);
    expect(shown.isCurrent(shown.current())).toBe(true);
  });
});

describe('the keyword', () => {
  it('reloads once typing pauses, at once on a search, and never after the screen is left', () => {
    const reload = vi.fn();
    const scope = effectScope();
    const keyword = scope.run(() => useListKeyword(reload))!;
    keyword.typed();
    vi.advanceTimersByTime(KEYWORD_DEBOUNCE_MS - 1);
    keyword.typed();
    vi.advanceTimersByTime(KEYWORD_DEBOUNCE_MS - 1);
    expect(reload).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(reload).toHaveBeenCalledTimes(1);

    keyword.typed();
    keyword.searchNow();
    expect(reload).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(KEYWORD_DEBOUNCE_MS);
    expect(reload).toHaveBeenCalledTimes(2);

    keyword.typed();
    scope.stop();
    vi.advanceTimersByTime(KEYWORD_DEBOUNCE_MS);
    expect(reload).toHaveBeenCalledTimes(2);
    expect(KEYWORD_DEBOUNCE_MS).toBe(450);
  });
});

describe('the scroll trigger', () => {
  it.each([
    [279, 1],
    [280, 0],
  ])('with %i pixels left below asks for more %i times', async (left, calls) => {
    const pane = document.createElement('div');
    Object.defineProperties(pane, {
      scrollHeight: { value: 1000 },
      clientHeight: { value: 400 },
      scrollTop: { value: 600 - left },
    });
    const loadMore = vi.fn();
    const scope = effectScope();
    scope.run(() => useLoadMoreNearEnd(ref(pane), 280, loadMore));
    await flushPromises();
    pane.dispatchEvent(new Event('scroll'));
    expect(loadMore).toHaveBeenCalledTimes(calls);
    scope.stop();
    pane.dispatchEvent(new Event('scroll'));
    expect(loadMore).toHaveBeenCalledTimes(calls);
  });
});

describe('hand-offs', () => {
  it('are read once', () => {
    sessionStorage.setItem('tamwick.test.handoff', '42');
    expect(takeHandOff('tamwick.test.handoff')).toBe('42');
    expect(sessionStorage.getItem('tamwick.test.handoff')).toBeNull();
    expect(takeHandOff('tamwick.test.handoff')).toBeNull();
  });
});
