import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import CommunityView from '@/views/CommunityView.vue';
import { createAppI18n } from '@/i18n';
import { useAuthStore } from '@/stores/auth';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

type Query = Record<string, unknown>;
const post = (id: number, extra: Query = {}) => ({ id, title: `帖子 ${id}`, like_count: 0, ...extra });

/** Feed pages by page number; every call is answered from here unless a test says otherwise. */
let feed: (query: Query) => { data: unknown; hasMore: boolean; pageTotal: number };
let wrapper: VueWrapper | null = null;

function feedCalls(): Query[] {
  return service.getPage.mock.calls.map((call) => call[2] ?? {});
}

async function mountBoard() {
  const pinia = createPinia();
  setActivePinia(pinia);
  wrapper = mount(CommunityView, { global: { plugins: [pinia, createAppI18n('zh-Hans')] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const cardIds = (board: VueWrapper) => board.findAll('.feed-card').map((card) => card.attributes('data-post-id'));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  localStorage.clear();
  sessionStorage.clear();
  service.reset();
  feed = (query) => ({
    data: { class_list: [{ class_id: 1, class_name: '美食' }], lists: [post(Number(query.curpage) * 10)] },
    hasMore: true,
    pageTotal: 0,
  });
  service.getPage.mockImplementation(async (_c, _m, query) => feed(query ?? {}));
  service.get.mockImplementation(async (_c, method) => (method === 'comment_list' ? { list: [] } : {}));
  service.postJson.mockResolvedValue({});
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe('the feed', () => {
  it('reloads 450 ms after typing stops, and at once on a search without a second load', async () => {
    const board = await mountBoard();
    expect(feedCalls()).toHaveLength(1);
    const input = board.find('.search-field input');
    await input.setValue('宠');
    vi.advanceTimersByTime(300);
    await input.setValue('宠物');
    vi.advanceTimersByTime(449);
    expect(feedCalls()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await flushPromises();
    expect(feedCalls()).toHaveLength(2);
    expect(feedCalls()[1]).toMatchObject({ keyword: '宠物', curpage: 1, limit: 30 });

    await input.setValue('  美食  ');
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(feedCalls()).toHaveLength(3);
    expect(feedCalls()[2]).toMatchObject({ keyword: '美食' });
    vi.runAllTimers();
    await flushPromises();
    expect(feedCalls()).toHaveLength(3);
  });

  it('appends further pages without ids already listed, and asks again for a page that failed', async () => {
    feed = (query) => {
      const page = Number(query.curpage);
      const lists = page === 1 ? [post(1), post(2)] : [post(2), post(3), post(3)];
      return { data: { lists }, hasMore: page < 3, pageTotal: 0 };
    };
    const board = await mountBoard();
    expect(cardIds(board)).toEqual(['1', '2']);
    service.getPage.mockRejectedValueOnce(new Error('API_ERROR'));
    await board.find('.load-more').trigger('click');
    await flushPromises();
    expect(cardIds(board)).toEqual(['1', '2']);
    await board.find('.load-more').trigger('click');
    await flushPromises();
    expect(cardIds(board)).toEqual(['1', '2', '3']);
    expect(feedCalls().map((query) => query.curpage)).toEqual([1, 2, 2]);
    expect(board.find('.community-meta').text()).toContain('共 3 条');
    // Opening a post moves the selection mark to its card (cards are rebuilt only on a change).
    expect(board.findAll('.feed-card.selected').map((card) => card.attributes('data-post-id'))).toEqual(['1']);
    await board.find('.feed-card[data-post-id="3"]').trigger('click');
    await flushPromises();
    expect(board.findAll('.feed-card.selected').map((card) => card.attributes('data-post-id'))).toEqual(['3']);
  });

  it('loads the next page when the scroll leaves less than 280 pixels below', async () => {
    const board = await mountBoard();
    const pane = board.find('.community-list-pane').element as HTMLElement;
    Object.defineProperties(pane, {
      scrollHeight: { value: 2000, configurable: true },
      clientHeight: { value: 700, configurable: true },
    });
    pane.scrollTop = 1000;
    await board.find('.community-list-pane').trigger('scroll');
    expect(feedCalls()).toHaveLength(1);
    pane.scrollTop = 1021;
    await board.find('.community-list-pane').trigger('scroll');
    await flushPromises();
    expect(feedCalls().map((query) => query.curpage)).toEqual([1, 2]);
  });

  it('keeps the category row when a filtered answer has none, and shows the error with a retry', async () => {
    const board = await mountBoard();
    feed = () => ({ data: { lists: [] }, hasMore: false, pageTotal: 0 });
    await board.findAll('.category-row button')[1].trigger('click');
    await flushPromises();
    expect(feedCalls()[1]).toMatchObject({ class_id: '1' });
    expect(board.findAll('.category-row button').map((b) => b.text())).toEqual(['全部', '美食']);
    expect(board.find('.empty-state').text()).toBe('暂无相关内容。');
    expect(board.find('.community-select-hint').exists()).toBe(true);

    service.getPage.mockRejectedValueOnce(new Error('INVALID_SERVER_RESPONSE'));
    await board.find('.channel-refresh-button').trigger('click');
    await flushPromises();
    expect(board.find('.list-error p').text()).toBe('无法加载社区内容。');
    await board.find('.list-error button').trigger('click');
    await flushPromises();
    expect(board.find('.list-error').exists()).toBe(false);
  });

  it('uses a handed-off search once', async () => {
    sessionStorage.setItem('tamwick.community.query', '旧帖子');
    await mountBoard();
    expect(feedCalls()[0]).toMatchObject({ keyword: '旧帖子' });
    expect(sessionStorage.getItem('tamwick.community.query')).toBeNull();
  });
});

describe('likes and comments', () => {
  it('are refused while signed out', async () => {
    const board = await mountBoard();
    expect(board.find('.community-like-button').attributes('disabled')).toBeDefined();
    const field = board.find('.community-comment-form textarea');
    expect(field.attributes('disabled')).toBeDefined();
    expect(field.attributes('placeholder')).toBe('需要登录');
  });

  it('change the detail pane only after the service agrees, and count the comments loaded', async () => {
    feed = () => ({ data: { lists: [post(5, { like_count: 0, comment_count: 9 })] }, hasMore: false, pageTotal: 0 });
    const board = await mountBoard();
    const auth = useAuthStore();
    auth.session = {
      token: 't',
      signedInAt: 0,
      user: { id: '1', username: 'a', displayName: 'A', mobile: '', avatar: '' },
    };
    await flushPromises();

    service.postJson.mockRejectedValueOnce(new Error('API_ERROR'));
    await board.find('.community-like-button').trigger('click');
    await flushPromises();
    expect(board.find('.community-like-button').text()).toBe('点赞 0');
    await board.find('.community-like-button').trigger('click');
    await flushPromises();
    expect(board.find('.community-like-button').classes()).toContain('active');
    expect(board.find('.community-like-button').text()).toBe('点赞 1');
    expect(service.postJson.mock.calls.at(-1)).toEqual([
      'member_neighborhood_hub',
      'toggle_like',
      { target_type: 'life', target_id: 5, liked: 1 },
    ]);
    // The feed card keeps its count until the next load.
    expect(board.find('.feed-card-counts').text()).toContain('0');

    service.get.mockImplementation(async (_c, method) =>
      method === 'comment_list' ? { comment_list: [{ id: 1, nickname: 'A', content: '你好' }] } : {},
    );
    const field = board.find('.community-comment-form textarea');
    await field.setValue('  你好  ');
    await board.find('.community-comment-form').trigger('submit');
    await flushPromises();
    expect(service.postJson.mock.calls.at(-1)).toEqual([
      'member_neighborhood_hub',
      'add_comment',
      { target_type: 'life', target_id: 5, content: '你好', parent_id: 0, root_id: 0 },
    ]);
    expect((field.element as HTMLTextAreaElement).value).toBe('');
    expect(board.find('.community-comment-count').text()).toBe('评论 1');
    expect(board.findAll('.community-comment p').map((p) => p.text())).toEqual(['你好']);
  });
});
