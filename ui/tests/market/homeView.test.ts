import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import HomeView from '@/views/HomeView.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { useAuthStore } from '@/stores/auth';
import { currentApiToken } from '@/api/ServiceClient';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

type Query = Record<string, unknown>;
const listing = (id: number, extra: Query = {}) => ({
  items_id: id,
  items_name: `商品 ${id}`,
  items_price: '10.6',
  member_id: 100 + id,
  favorite_count: 0,
  ...extra,
});

let list: (query: Query) => { data: unknown; hasMore: boolean; pageTotal: number };
/** Detail answers by item id; an id without one fails. */
let details: Record<string, () => Promise<unknown>>;
let wrapper: VueWrapper | null = null;

const listCalls = () => service.getPage.mock.calls.map((call) => call[2] ?? {});
const detailCalls = () => service.get.mock.calls.filter((call) => call[1] === 'items_detail').map((call) => call[2]);
const cardIds = (view: VueWrapper) => view.findAll('.market-card').map((card) => card.attributes('data-item-id'));
const shownTitle = (view: VueWrapper) => view.find('.market-item-title').text();
const dialogText = () => document.querySelector('.market-dialog')?.textContent ?? '';

async function mountMarket(memberId = '', i18n = createAppI18n('zh-Hans')) {
  const pinia = createPinia();
  setActivePinia(pinia);
  if (memberId) {
    vi.mocked(currentApiToken).mockReturnValue('t');
    useAuthStore().session = {
      token: 't',
      signedInAt: 0,
      user: { id: memberId, username: 'm', displayName: 'M', mobile: '', avatar: '' },
    };
  }
  const router = createAppRouter(createMemoryHistory());
  await router.push('/');
  wrapper = mount(HomeView, {
    global: { plugins: [pinia, router, i18n] },
    attachTo: document.body,
  });
  await flushPromises();
  return { view: wrapper, router };
}

async function click(view: VueWrapper, selector: string) {
  await view.find(selector).trigger('click');
  await flushPromises();
}

async function answerDialog(confirm: boolean) {
  const buttons = document.querySelectorAll<HTMLButtonElement>('.market-dialog-actions button');
  buttons[confirm ? buttons.length - 1 : 0].click();
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  sessionStorage.clear();
  localStorage.clear();
  service.reset();
  list = (query) => ({
    data: { items_list: Number(query.curpage) === 1 ? [listing(1), listing(2)] : [] },
    hasMore: false,
    pageTotal: 1,
  });
  details = {};
  service.getPage.mockImplementation(async (_c, _m, query) => list(query ?? {}));
  service.get.mockImplementation(async (_c, method, query) => {
    if (method === 'index')
      return {
        category_list: [
          { gc_id: 4, gc_name: '家电' },
          { gc_id: '', gc_name: 'x' },
        ],
      };
    const answer = details[String(query?.items_id)];
    if (!answer) throw new Error('API_ERROR');
    return answer();
  });
  service.post.mockResolvedValue({});
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe('browsing', () => {
  it('loads categories then the list, selects the first listing, and shows whole yuan', async () => {
    const { view } = await mountMarket();
    expect(service.get.mock.calls[0].slice(0, 3)).toEqual([
      'used_home',
      'index',
      { locale: 'zh-Hans', lang: 'zh-Hans' },
    ]);
    expect(view.findAll('.category-row button').map((b) => b.text())).toEqual(['全部', '家电']);
    expect(cardIds(view)).toEqual(['1', '2']);
    expect(view.find('.market-count').text()).toBe('2件商品');
    expect(view.find('.market-card.selected').attributes('data-item-id')).toBe('1');
    expect(view.find('.market-card-price').text()).toBe('¥11');
    expect(shownTitle(view)).toBe('商品 1');
  });

  it('reloads at once on a category or sort, 450 ms after typing, and pages within 280 pixels', async () => {
    list = (query) => ({
      data: { items_list: [listing(Number(query.curpage) * 10), listing(10)] },
      hasMore: true,
      pageTotal: 5,
    });
    const { view } = await mountMarket();
    await click(view, '[data-category-id="4"]');
    await view.find('.market-sort').setValue('price_desc');
    await flushPromises();
    expect(listCalls().slice(1)).toEqual([
      expect.objectContaining({ gc_id: '4', sort: 'latest' }),
      expect.objectContaining({ gc_id: '4', sort: 'price_desc' }),
    ]);
    await view.find('.search-field input').setValue('冰箱');
    vi.advanceTimersByTime(449);
    expect(listCalls()).toHaveLength(3);
    vi.advanceTimersByTime(1);
    await flushPromises();
    expect(listCalls()[3]).toMatchObject({ keyword: '冰箱', curpage: 1 });

    const pane = view.find('.market-list-pane').element as HTMLElement;
    Object.defineProperties(pane, {
      scrollHeight: { value: 2000, configurable: true },
      clientHeight: { value: 700, configurable: true },
    });
    pane.scrollTop = 1020;
    await view.find('.market-list-pane').trigger('scroll');
    expect(listCalls()).toHaveLength(4);
    pane.scrollTop = 1021;
    await view.find('.market-list-pane').trigger('scroll');
    await flushPromises();
    expect(listCalls()[4]).toMatchObject({ curpage: 2 });
    expect(cardIds(view)).toEqual(['10', '20']);
  });

  it('shows the error with a retry and logs the failure', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    service.getPage.mockRejectedValueOnce(new TypeError('offline'));
    const { view } = await mountMarket();
    expect(log).toHaveBeenCalledWith('[market] list request failed', 'TypeError: offline');
    expect(view.find('.list-error p').text()).toBe('无法加载闲置商品。');
    expect(view.find('.market-select-hint').exists()).toBe(true);
    await click(view, '.list-error button');
    expect(cardIds(view)).toEqual(['1', '2']);
    log.mockRestore();
  });
});

describe('the detail', () => {
  it('drops a stale answer, caches details, and reloads them after a language change', async () => {
    let releaseFirst: (value: unknown) => void = () => undefined;
    details['1'] = () =>
      new Promise((resolve) => {
        releaseFirst = resolve;
      });
    details['2'] = async () => ({ items_info: { items_id: 2, items_name: '详情 2' }, store_info: { member_id: 102 } });
    const { view } = await mountMarket();
    await click(view, '[data-item-id="2"]');
    expect(shownTitle(view)).toBe('详情 2');
    // The selection and the detail's record reach the cards, which are rebuilt only on a change.
    expect(view.findAll('.market-card.selected').map((card) => card.attributes('data-item-id'))).toEqual(['2']);
    expect(view.find('.market-card[data-item-id="2"] .market-card-title').text()).toBe('详情 2');
    releaseFirst({ items_info: { items_id: 1, items_name: '过期' } });
    await flushPromises();
    expect(shownTitle(view)).toBe('详情 2');
    expect(view.find('.market-detail').attributes('aria-busy')).toBe('false');

    await click(view, '[data-item-id="2"]');
    expect(detailCalls().filter((query) => query?.items_id === '2')).toHaveLength(1);
    (view.vm.$i18n as { locale: string }).locale = 'ko';
    await flushPromises();
    await click(view, '[data-item-id="2"]');
    expect(detailCalls().filter((query) => query?.items_id === '2')).toHaveLength(2);
    expect(service.get.mock.calls.filter((call) => call[1] === 'index')).toHaveLength(2);
  });

  it('shows photos first, then the videos, as thumbnails', async () => {
    list = () => ({
      data: {
        items_list: [
          listing(1, {
            image_list: [{ _mid: 'https://img/a.jpg' }, 'https://img/b.jpg'],
            video_sources: [{ url: 'https://v/1.mp4' }],
          }),
        ],
      },
      hasMore: false,
      pageTotal: 1,
    });
    const { view } = await mountMarket();
    expect(view.find('.market-card-photos').text()).toBe('2');
    expect(view.find('.market-card-videos').text()).toBe('1');
    const thumbs = view.findAll('.market-thumbnail');
    expect(thumbs.map((thumb) => thumb.attributes('aria-label'))).toEqual(['1 张图片', '2 张图片', '1 个视频']);
    expect(view.find('.market-media-image').attributes('src')).toBe('https://img/a.jpg');
    await thumbs[2].trigger('click');
    expect(view.find('video').attributes('src')).toBe('https://v/1.mp4');
    expect(view.find('.market-thumbnail.active').attributes('aria-label')).toBe('1 个视频');
  });

  it('takes a handed-off listing once, without a second card for a listed id', async () => {
    details['2'] = async () => ({ items_info: { items_id: 2, items_name: '交接' } });
    sessionStorage.setItem('tamwick.home.itemId', '2');
    const { view } = await mountMarket();
    expect(sessionStorage.getItem('tamwick.home.itemId')).toBeNull();
    expect(cardIds(view)).toEqual(['1', '2']);
    expect(shownTitle(view)).toBe('交接');
    wrapper?.unmount();

    details['9'] = async () => ({ items_info: { items_id: 9, items_name: '新' } });
    sessionStorage.setItem('tamwick.home.itemId', '9');
    const second = (await mountMarket()).view;
    expect(cardIds(second)).toEqual(['9', '1', '2']);
    second.unmount();

    sessionStorage.setItem('tamwick.home.itemId', '404');
    const third = (await mountMarket()).view;
    expect(cardIds(third)).toEqual(['1', '2']);
    expect(third.find('.market-notice').text()).toBe('无法加载闲置商品。');
  });
});

describe('member actions', () => {
  it('signed out: a favourite gives the notice only; report, block and chat an alert too', async () => {
    const { view } = await mountMarket();
    await click(view, '.market-favorite-button');
    expect(view.find('.market-notice').text()).toBe('请登录后使用。');
    expect(document.querySelector('.market-dialog')).toBeNull();
    for (const action of ['.market-report-button', '.market-block-button', '.market-chat-button']) {
      await click(view, action);
      expect(document.querySelector('.market-dialog')?.getAttribute('role')).toBe('alertdialog');
      expect(dialogText()).toContain('请登录后使用。');
      await answerDialog(false);
    }
    expect(service.post).not.toHaveBeenCalled();
  });

  it('shows the notice and an open alert in the language chosen after they appeared', async () => {
    const i18n = createAppI18n('zh-Hans');
    const { view } = await mountMarket('', i18n);
    await click(view, '.market-favorite-button');
    await click(view, '.market-report-button');
    (i18n.global.locale as unknown as { value: string }).value = 'ko';
    await flushPromises();
    expect(view.find('.market-notice').text()).toBe('로그인 후 이용할 수 있습니다.');
    expect(dialogText()).toContain('로그인 후 이용할 수 있습니다.');
  });

  it('counts favourites up and down, never below 0', async () => {
    const { view } = await mountMarket('7');
    await click(view, '.market-favorite-button');
    expect(service.post).toHaveBeenLastCalledWith('member_favorites', 'favorites_add', { items_id: '1' });
    expect(view.find('.market-favorites').text()).toBe('收藏 1');
    expect(view.find('.market-notice').text()).toBe('已加入收藏。');
    await click(view, '.market-favorite-button');
    expect(service.post).toHaveBeenLastCalledWith('member_favorites', 'favorites_del', { fav_id: '1' });
    expect(view.find('.market-favorites').text()).toBe('收藏 0');
    list = () => ({ data: { items_list: [listing(1, { favorite_count: 0 })] }, hasMore: false, pageTotal: 1 });
    service.post.mockImplementation(async (_c, method) =>
      method === 'favorites_check' ? { favorite_ids: ['1'] } : {},
    );
    await click(view, '.channel-refresh-button');
    expect(view.find('.market-favorite-button').attributes('aria-pressed')).toBe('true');
    await click(view, '.market-favorite-button');
    expect(view.find('.market-favorites').text()).toBe('收藏 0');
    expect(view.find('.market-notice').text()).toBe('已取消收藏。');
  });

  it('blocks a seller after confirming: their listings go and the first left is shown', async () => {
    list = () => ({
      data: { items_list: [listing(1), listing(2, { member_id: 101 }), listing(3)] },
      hasMore: false,
      pageTotal: 1,
    });
    const { view } = await mountMarket('7');
    await click(view, '.market-block-button');
    expect(dialogText()).toContain('是否屏蔽该卖家的内容？');
    await answerDialog(false);
    expect(service.post).not.toHaveBeenCalledWith('member_ugc_block', 'block_add', expect.anything());
    await click(view, '.market-block-button');
    await answerDialog(true);
    expect(service.post).toHaveBeenLastCalledWith('member_ugc_block', 'block_add', {
      action_type: 'block',
      reason: '隐藏卖家内容',
      content_type: 'personal_used',
      content_id: '1',
      content_title: '商品 1',
      content_text: '',
      target_author_id: '101',
      target_author_name: '',
      route: '/items/1',
      block_state: 1,
    });
    expect(cardIds(view)).toEqual(['3']);
    expect(shownTitle(view)).toBe('商品 3');
    expect(dialogText()).toContain('已屏蔽该卖家。');
    await answerDialog(false);

    await click(view, '.market-block-button');
    await answerDialog(true);
    expect(cardIds(view)).toEqual([]);
    expect(view.find('.market-select-hint').exists()).toBe(true);
  });

  it('refuses to block or chat with oneself; reports have no such rule', async () => {
    const { view } = await mountMarket('101');
    await click(view, '.market-block-button');
    expect(dialogText()).toContain('无法屏蔽自己。');
    await answerDialog(false);
    await click(view, '.market-chat-button');
    expect(dialogText()).toContain('无法给自己发布的商品发送消息。');
    await answerDialog(false);
    expect(sessionStorage.getItem('tamwick.chat.target')).toBeNull();

    await click(view, '.market-report-button');
    await answerDialog(true);
    expect(service.post).toHaveBeenLastCalledWith(
      'member_inform',
      'inform_add',
      expect.objectContaining({ action_type: 'report', reason: '不当闲置商品', author_id: '101', route: '/items/1' }),
    );
    expect(dialogText()).toContain('举报已提交。');
  });

  it('hands the chat to the messages screen', async () => {
    const { view, router } = await mountMarket('7');
    await click(view, '.market-chat-button');
    expect(JSON.parse(sessionStorage.getItem('tamwick.chat.target') ?? '')).toEqual({
      memberId: '101',
      title: '商品 1',
      itemId: '1',
      itemCommonId: '',
      saleScene: 'personal_used',
      itemStatus: 'available',
    });
    expect(router.currentRoute.value.path).toBe('/messages');
  });

  it('answers an open question "no" when another dialog opens, and on a backdrop press', async () => {
    const { view } = await mountMarket('7');
    await click(view, '.market-report-button');
    await click(view, '.market-chat-button');
    expect(service.post).not.toHaveBeenCalledWith('member_inform', 'inform_add', expect.anything());
    await click(view, '.market-block-button');
    const backdrop = document.querySelector('.market-dialog-backdrop') as HTMLElement;
    backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await flushPromises();
    expect(document.querySelector('.market-dialog')).toBeNull();
    expect(service.post).not.toHaveBeenCalledWith('member_ugc_block', 'block_add', expect.anything());
  });
});
