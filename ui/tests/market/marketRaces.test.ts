// The market's list and detail when answers come late or out of order, and the favourite of a
// listing the member moved away from.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ref } from 'vue';
import type { UsedItem } from '@/api/market';
import { useMarketBrowse } from '@/components/market/useMarketBrowse';
import { useMarketActions } from '@/components/market/useMarketActions';
import { deferred, type Deferred } from '../support/deferred';

const api = vi.hoisted(() => ({
  fetchUsedItems: vi.fn(),
  fetchUsedItemDetail: vi.fn(),
  fetchUsedCategories: vi.fn(),
  setUsedItemFavorite: vi.fn(),
}));
vi.mock('@/api/market', async (original) => ({ ...(await original<object>()), ...api }));

const item = (id: string, extra: Partial<UsedItem> = {}): UsedItem =>
  ({
    id,
    title: `item ${id}`,
    favorites: 0,
    favorite: false,
    sellerId: 's',
    images: [],
    videos: [],
    ...extra,
  }) as UsedItem;
const page = (ids: string[], hasMore = true) => ({ data: ids.map((id) => item(id)), hasMore, pageTotal: 0 });

let listAnswers: Deferred<unknown>[];
let listQueries: { page: number; categoryId: string; keyword: string }[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  listAnswers = [];
  listQueries = [];
  api.fetchUsedItems.mockReset().mockImplementation((query) => {
    const answer = deferred<unknown>();
    listAnswers.push(answer);
    listQueries.push(query);
    return answer.promise;
  });
  api.fetchUsedItemDetail.mockReset().mockImplementation(async (id: string) => item(id));
  api.setUsedItemFavorite.mockReset().mockResolvedValue(undefined);
});

describe('late list answers', () => {
  it('drops a next page that answers after a new filter started, and pages the new filter from 2', async () => {
    const browse = useMarketBrowse(ref('zh-Hans'));
    void browse.reload();
    listAnswers[0].resolve(page(['1', '2']));
    await flushPromises();
    void browse.loadMore();
    browse.setCategory('7');
    listAnswers[2].resolve(page(['70', '71']));
    await flushPromises();
    listAnswers[1].resolve(page(['3']));
    await flushPromises();
    expect(browse.state.items.map((listed) => listed.id)).toEqual(['70', '71']);
    void browse.loadMore();
    expect(listQueries[3]).toMatchObject({ page: 2, categoryId: '7' });
  });

  it('keeps the newer keyword list when the older first page answers last', async () => {
    const browse = useMarketBrowse(ref('zh-Hans'));
    browse.typeKeyword('a');
    vi.advanceTimersByTime(450);
    browse.typeKeyword('ab');
    vi.advanceTimersByTime(450);
    expect(listQueries.map((query) => query.keyword)).toEqual(['a', 'ab']);
    listAnswers[1].resolve(page(['new']));
    await flushPromises();
    listAnswers[0].resolve(page(['old']));
    await flushPromises();
    expect(browse.state.items.map((listed) => listed.id)).toEqual(['new']);
    expect(browse.state.selected?.id).toBe('new');
    expect(browse.state.listLoading).toBe(false);
  });
});

describe('a favourite while the selection moves', () => {
  it('updates the toggled listing, so that reselecting it shows its own heart and count', async () => {
    const browse = useMarketBrowse(ref('zh-Hans'));
    void browse.reload();
    listAnswers[0].resolve(page(['1', '2'], false));
    await flushPromises();
    const actions = useMarketActions({
      browse,
      dialog: { alert: vi.fn(), confirm: vi.fn() } as never,
      memberId: ref('m'),
      t: (key) => key,
      openMessages: vi.fn(),
    });
    const favourite = deferred<void>();
    api.setUsedItemFavorite.mockReturnValue(favourite.promise);
    void actions.toggleFavorite();
    await browse.select(browse.state.items[1]);
    favourite.resolve();
    await flushPromises();
    expect(browse.state.selected).toMatchObject({ id: '2', favorite: false, favorites: 0 });
    await browse.select(browse.state.items[0]);
    expect(browse.state.selected).toMatchObject({ id: '1', favorite: true, favorites: 1 });
    await browse.select(browse.state.items[1]);
    expect(browse.state.selected).toMatchObject({ id: '2', favorite: false, favorites: 0 });
  });
});
