// The board when answers come late or out of order, and a like pressed twice.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { ref } from 'vue';
import type { CommunityPost } from '@/api/community';
import { useCommunityBoard } from '@/components/community/useCommunityBoard';
import { deferred, type Deferred } from '../support/deferred';

const api = vi.hoisted(() => ({
  fetchCommunityFeed: vi.fn(),
  fetchCommunityPostDetail: vi.fn(),
  fetchCommunityComments: vi.fn(),
  setCommunityLike: vi.fn(),
}));
vi.mock('@/api/community', async (original) => ({ ...(await original<object>()), ...api }));

const post = (id: string, extra: Partial<CommunityPost> = {}) =>
  ({ id, title: `post ${id}`, likes: 0, liked: false, comments: 0, ...extra }) as CommunityPost;
const feedPage = (ids: string[]) => ({ posts: ids.map((id) => post(id)), categories: [], hasMore: true });

let feedAnswers: Deferred<unknown>[];
let feedQueries: { page: number; classId: string; keyword: string }[];

function board() {
  return useCommunityBoard(ref('zh-Hans'), ref(true));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  feedAnswers = [];
  feedQueries = [];
  api.fetchCommunityFeed.mockReset().mockImplementation((query) => {
    const answer = deferred<unknown>();
    feedAnswers.push(answer);
    feedQueries.push(query);
    return answer.promise;
  });
  api.fetchCommunityPostDetail.mockReset().mockImplementation(async (asked: CommunityPost) => asked);
  api.fetchCommunityComments.mockReset().mockResolvedValue([]);
  api.setCommunityLike.mockReset().mockResolvedValue(undefined);
});

describe('late feed answers', () => {
  it('drops a next page that answers after a new category started, and pages that category from 2', async () => {
    const feed = board();
    void feed.loadFirstPage();
    feedAnswers[0].resolve(feedPage(['1', '2']));
    await flushPromises();
    void feed.loadMore();
    feed.selectCategory('5');
    feedAnswers[2].resolve(feedPage(['50']));
    await flushPromises();
    feedAnswers[1].resolve(feedPage(['3']));
    await flushPromises();
    expect(feed.posts.value.map((listed) => listed.id)).toEqual(['50']);
    void feed.loadMore();
    expect(feedQueries[3]).toMatchObject({ page: 2, classId: '5' });
  });

  it('keeps the newer keyword feed when the older first page answers last', async () => {
    const feed = board();
    feed.typeSearch('a');
    vi.advanceTimersByTime(450);
    feed.typeSearch('ab');
    vi.advanceTimersByTime(450);
    expect(feedQueries.map((query) => query.keyword)).toEqual(['a', 'ab']);
    feedAnswers[1].resolve(feedPage(['new']));
    await flushPromises();
    feedAnswers[0].resolve(feedPage(['old']));
    await flushPromises();
    expect(feed.posts.value.map((listed) => listed.id)).toEqual(['new']);
    expect(feed.selected.value?.id).toBe('new');
    expect(feed.loading.value).toBe(false);
  });
});

describe('opening posts', () => {
  it("shows B's detail and comments when A's answer comes last, busy until B's is in", async () => {
    const details: Record<string, Deferred<CommunityPost>> = { A: deferred(), B: deferred() };
    api.fetchCommunityPostDetail.mockImplementation((asked: CommunityPost) => details[asked.id].promise);
    api.fetchCommunityComments.mockImplementation(async (id: string) => [{ id: `${id}-comment` }]);
    const feed = board();
    void feed.openPost(post('A'));
    void feed.openPost(post('B'));
    details.A.resolve(post('A', { title: 'late A' }));
    await flushPromises();
    expect(feed.selected.value?.id).toBe('B');
    expect(feed.detailLoading.value).toBe(true);
    details.B.resolve(post('B', { title: 'B read' }));
    await flushPromises();
    expect(feed.selected.value?.title).toBe('B read');
    expect(feed.comments.value).toEqual([{ id: 'B-comment' }]);
    expect(feed.detailLoading.value).toBe(false);
  });

  it('sends one like for a double click and counts it once', async () => {
    const like = deferred<void>();
    api.setCommunityLike.mockReturnValue(like.promise);
    const feed = board();
    await feed.openPost(post('A', { likes: 3 }));
    void feed.toggleLike();
    void feed.toggleLike();
    like.resolve();
    await flushPromises();
    expect(api.setCommunityLike).toHaveBeenCalledTimes(1);
    expect(feed.selected.value).toMatchObject({ liked: true, likes: 4 });
  });
});
