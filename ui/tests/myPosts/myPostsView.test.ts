import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { ref } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import MyPostsView from '@/views/MyPostsView.vue';
import { createAppI18n } from '@/i18n';
import { editPayload, editPrice, preselectPlace } from '@/components/myPosts/postRules';
import { useMyPosts } from '@/components/myPosts/useMyPosts';
import { loadRegionTree } from '@/api/regions';
import { deferred } from '../support/deferred';
import { service } from '../support/serviceClient';
import { auth } from './fakeAuth';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/stores/auth', () => import('./fakeAuth').then((fake) => ({ useAuthStore: () => fake.auth })));

const NOW = 1_800_000_000;
type Lists = Record<string, unknown[]>;
let lists: Lists;
let wrapper: VueWrapper | null = null;

const listing = (id: number, extra: Record<string, unknown> = {}) => ({
  items_id: id,
  items_commonid: id + 900,
  items_name: `物品${id}`,
  personal_trade_status: 'available',
  personal_region_text: '延吉 公园区',
  items_body: '说明',
  items_price: '10',
  sort_time: NOW - 5 * 3600,
  ...extra,
});

function serve(): void {
  service.get.mockImplementation(async (controller, method) => {
    if (controller === 'area') throw new Error('no region tree here');
    return { items_list: lists[method] ?? [] };
  });
}

async function mountScreen(locale = 'zh-Hans') {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: { template: '<p/>' } },
      { path: '/community', component: { template: '<p/>' } },
      { path: '/profile', component: { template: '<p/>' } },
      { path: '/profile/posts', component: MyPostsView, meta: { memberOnly: true, ownSignIn: true } },
    ],
  });
  await router.push('/profile/posts');
  wrapper = mount(MyPostsView, { global: { plugins: [router, createAppI18n(locale)] }, attachTo: document.body });
  await flushPromises();
  return { view: wrapper, router };
}

const listCalls = () => service.get.mock.calls.filter((call) => call[1] === 'used_list').length;
const entry = (view: VueWrapper, key: string) => view.find(`[data-post-key="${key}"]`);
const keys = (view: VueWrapper) => view.findAll('.my-post-entry').map((node) => node.attributes('data-post-key'));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW * 1000);
  sessionStorage.clear();
  service.reset();
  Object.assign(auth, {
    initialized: true,
    isAuthenticated: true,
    user: { id: '7', displayName: '金小明', avatar: '' },
  });
  lists = {
    used_list: [listing(1), listing(2, { sort_time: NOW - 3600 })],
    my_posts: [{ theme_id: 1, title: '周末登山' }],
    my_life_posts: [{ article_id: 5, title: '找猫', desc: '橘色', can_bump: 0 }],
  };
  serve();
  service.post.mockResolvedValue({});
  service.postJson.mockResolvedValue({});
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('the list', () => {
  it('filters by kind, life posts counting as community', async () => {
    const { view } = await mountScreen();
    expect(keys(view)).toEqual(['used-1', 'used-2', 'community-1', 'life-5']);
    await view.findAll('.my-posts-filter button')[2].trigger('click');
    expect(keys(view)).toEqual(['community-1', 'life-5']);
    await view.findAll('.my-posts-filter button')[1].trigger('click');
    expect(keys(view)).toEqual(['used-1', 'used-2']);
  });

  it('drops a list asked for an earlier member, and shows nothing once signed out', async () => {
    const { view } = await mountScreen();
    const late = deferred<unknown>();
    service.get.mockImplementationOnce(() => late.promise);
    auth.user = { id: '8', displayName: '李', avatar: '' };
    await flushPromises();
    lists.used_list = [listing(30)];
    auth.user = { id: '9', displayName: '朴', avatar: '' };
    await flushPromises();
    late.resolve({ items_list: [listing(20)] });
    await flushPromises();
    expect(keys(view)).toEqual(['used-30', 'community-1', 'life-5']);

    auth.isAuthenticated = false;
    auth.user = null;
    await flushPromises();
    expect(view.find('.my-post-entry').exists()).toBe(false);
    expect(view.find('.login-panel').exists()).toBe(true);
  });
});

describe('bump', () => {
  it('only shows the wait while it is not time yet, and sends nothing', async () => {
    lists.used_list.push(listing(3, { sort_time: NOW - 3570 }));
    const { view } = await mountScreen();
    const bump = entry(view, 'used-2').find('.my-post-bump');
    expect(bump.find('.my-post-wait').text()).toBe('3小时');
    await bump.trigger('click');
    expect(view.find('.my-posts-notice').text()).toBe('3小时后可以再次擦亮。');
    await entry(view, 'used-3').find('.my-post-bump').trigger('click');
    expect(view.find('.my-posts-notice').text()).toBe('3小时1分钟后可以再次擦亮。');
    vi.setSystemTime((NOW + 3 * 3600 - 30) * 1000);
    await bump.trigger('click');
    expect(view.find('.my-posts-notice').text()).toBe('1分钟后可以再次擦亮。');
    expect(service.post).not.toHaveBeenCalled();
    expect(entry(view, 'life-5').find('.my-post-bump').exists()).toBe(false);
    expect(entry(view, 'community-1').find('.my-post-bump').exists()).toBe(true);
  });

  it('bumps an entry whose time has come and reloads; one action at a time', async () => {
    const { view } = await mountScreen();
    const held = deferred<unknown>();
    service.post.mockReturnValueOnce(held.promise);
    await entry(view, 'used-1').find('.my-post-bump').trigger('click');
    expect(entry(view, 'used-1').classes()).toContain('busy');
    const enabled = view
      .findAll('.my-post-entry button, .my-post-entry select')
      .filter((control) => !(control.element as HTMLButtonElement).disabled);
    expect(enabled.map((control) => control.classes().find((name) => name.startsWith('my-post-')))).toEqual([
      ...['my-post-main', 'my-post-view'],
      ...['my-post-main', 'my-post-view'],
      ...['my-post-main', 'my-post-view'],
      ...['my-post-main', 'my-post-view'],
    ]);
    await entry(view, 'community-1').find('.my-post-delete').trigger('click');
    held.resolve({});
    await flushPromises();
    expect(service.post.mock.calls).toEqual([
      ['member_personal_store', 'bump_items', { items_commonid: '901', items_id: '1' }],
    ]);
    expect(service.postJson).not.toHaveBeenCalled();
    expect(listCalls()).toBe(2);
    expect(view.find('.my-posts-notice').text()).toBe('内容已擦亮并移至最新位置。');
  });
});

describe('trade status', () => {
  it('sets the chosen code and reloads, and returns the menu to the old code when refused', async () => {
    const { view } = await mountScreen('ko');
    const menu = () => entry(view, 'used-1').find<HTMLSelectElement>('.my-post-trade-status');
    expect(
      menu()
        .findAll('option')
        .map((option) => option.text()),
    ).toEqual(['판매 중', '예약 중', '일시 중지', '거래 완료']);
    service.post.mockRejectedValueOnce(new Error('HTTP_500'));
    await menu().setValue('paused');
    await flushPromises();
    expect(menu().element.value).toBe('available');
    expect(view.find('.my-posts-error').text()).toBe('게시글 관리 요청을 처리하지 못했습니다.');
    expect(listCalls()).toBe(1);

    lists.used_list = [listing(1, { personal_trade_status: 'reserved' })];
    await menu().setValue('reserved');
    await flushPromises();
    expect(service.post.mock.calls[1]).toEqual([
      'member_personal_store',
      'update_trade_status',
      { items_commonid: '901', items_id: '1', trade_status: 'reserved' },
    ]);
    expect(menu().element.value).toBe('reserved');
    expect(entry(view, 'used-1').find('.my-post-status').text()).toBe('예약 중');
    expect(entry(view, 'used-1').find('.my-post-bump').exists()).toBe(false);
    expect(view.find('.my-posts-notice').text()).toBe('거래 상태를 변경했습니다.');
  });
});

describe('the focus across reloads', () => {
  it('comes back to the same control of the same entry after the list reloads', async () => {
    const { view } = await mountScreen();
    lists.used_list = [listing(1, { personal_trade_status: 'reserved' })];
    const menu = entry(view, 'used-1').find<HTMLSelectElement>('.my-post-trade-status');
    menu.element.focus();
    await menu.setValue('reserved');
    await flushPromises();
    expect(listCalls()).toBe(2);
    const now = entry(view, 'used-1').find('.my-post-trade-status').element;
    expect(document.activeElement).toBe(now);
  });
});

describe('the edit form', () => {
  async function openEditor(view: VueWrapper, key = 'used-1') {
    await entry(view, key).find('.my-post-edit').trigger('click');
    await flushPromises();
    return view.find('[role="dialog"]');
  }

  it('preselects the place, refuses a bad price in the form, and saves a good one', async () => {
    const { view } = await mountScreen();
    const dialog = await openEditor(view);
    expect((dialog.find('.region-city').element as HTMLSelectElement).value).toBe('1674');
    expect((dialog.find('.region-district').element as HTMLSelectElement).value).toBe(String(45057 + 4));
    expect(dialog.find('.my-post-form-location').text()).toBe('吉林 延边 延吉 公园区');
    await dialog.find('.my-post-form-price').setValue('-1');
    await dialog.find('form').trigger('submit');
    expect(dialog.find('.my-post-form-error').text()).toBe('请完整填写标题、正文与地区。');
    expect(view.find('.my-posts-error').exists()).toBe(false);
    expect(service.postJson).not.toHaveBeenCalled();

    await dialog.find('.my-post-form-price').setValue('25.5');
    await dialog.find('form').trigger('submit');
    await flushPromises();
    expect(service.postJson.mock.calls[0][1]).toBe('edit_items_basic');
    expect(service.postJson.mock.calls[0][2]).toMatchObject({ price: 25.5, area_id: 45061, city_id: 1674 });
    expect(view.find('[role="dialog"]').exists()).toBe(false);
    expect(view.find('.my-posts-notice').text()).toBe('发布内容已保存。');
  });

  it('closes by its button, cancel or a whole click on the backdrop, never while saving', async () => {
    const { view } = await mountScreen();
    let dialog = await openEditor(view);
    await dialog.find('.dialog-header .icon-button').trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(false);

    dialog = await openEditor(view);
    await dialog.find('.my-post-cancel').trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(false);

    await openEditor(view);
    const backdrop = view.find('.modal-backdrop');
    await view.find('.my-post-form-title').trigger('mousedown');
    await backdrop.trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(true);
    await backdrop.trigger('mousedown');
    expect(view.find('[role="dialog"]').exists()).toBe(true);
    await backdrop.trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(false);

    dialog = await openEditor(view, 'life-5');
    const held = deferred<unknown>();
    service.postJson.mockReturnValueOnce(held.promise);
    await dialog.find('form').trigger('submit');
    await view.find('.modal-backdrop').trigger('mousedown');
    await view.find('.modal-backdrop').trigger('click');
    await dialog.find('.my-post-cancel').trigger('click');
    await dialog.find('.dialog-header .icon-button').trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(true);
    held.reject(new Error('HTTP_500'));
    await flushPromises();
    expect(view.find('.my-post-form-error').text()).toBe('无法保存发布内容。');
    expect(view.find('.my-posts-error').exists()).toBe(false);
  });

  it('reloads the list on a language change and asks for the places again in the new language', async () => {
    const { view } = await mountScreen();
    const treeCalls = () => service.get.mock.calls.filter((call) => call[0] === 'area').length;
    const cityNames = () => view.findAll('.region-city option').map((option) => option.text());
    await openEditor(view);
    expect(cityNames()).toContain('延吉');
    await view.find('.my-post-cancel').trigger('click');
    view.vm.$i18n.locale = 'ko';
    await flushPromises();
    expect(listCalls()).toBe(2);
    expect(entry(view, 'used-1').find('.my-post-status').text()).toBe('판매 중');
    await openEditor(view);
    expect(treeCalls()).toBe(2);
    expect(cityNames()).toContain('연길');
  });

  it('keeps every action held until the list has reloaded after a save', async () => {
    const posts = useMyPosts({ locale: ref('zh-Hans'), memberId: ref('7'), translate: (key) => key });
    await posts.load();
    const [first] = posts.shown.value;
    await posts.openEditor(first);
    const reload = deferred<unknown>();
    service.get.mockImplementationOnce(() => reload.promise);
    const saving = posts.save();
    await flushPromises();
    expect([posts.editing.value, posts.loading.value, posts.busyKey.value]).toEqual([null, true, 'used-1']);
    await posts.bump(first);
    expect(await posts.changeStatus(first, 'paused')).toBe(false);
    expect(service.post).not.toHaveBeenCalled();
    reload.resolve({ items_list: [listing(1)] });
    await saving;
    expect([posts.busy.value, posts.notice.value]).toEqual([false, { key: 'posts.saved' }]);
  });

  it('refuses prices that are no finite number at or above 0', () => {
    expect(
      [
        ['12.5', 12.5],
        ['', 0],
        [0, 0],
        ['-0.01', null],
        ['abc', null],
        ['1e999', null],
        [Infinity, null],
      ].map(([value]) => editPrice(value as string | number)),
    ).toEqual([12.5, 0, 0, null, null, null, null]);
  });
});

describe('the place', () => {
  it('names the place in the UI language and keeps the address in Chinese', async () => {
    const cities = await loadRegionTree('ko');
    expect(preselectPlace(cities, '어딘가')).toEqual({ cityId: '1674', districtId: '' });
    expect(preselectPlace(cities, '연변 화룡')).toEqual({ cityId: '1671', districtId: '' });
    const place = preselectPlace(cities, '연길 공원구');
    const payload = editPayload({ title: ' 제목 ', body: '내용', price: '', ...place }, cities, 'ko');
    expect(payload).toMatchObject({
      title: '제목',
      price: 0,
      location: '지린성 연변 연길 공원구',
      place: {
        area_info: '吉林 延边 延吉 公园区',
        address: '吉林 延边 延吉 公园区',
        addressinfo: '吉林 延边 延吉 公园区',
        area: '延吉',
        area_id: 45061,
        city_id: 1674,
        province_id: 7,
      },
    });
    expect(editPayload({ title: 'x', body: 'y', price: 1, cityId: '', districtId: '' }, cities, 'ko')).toBeNull();
  });
});

describe('an action under way at sign-out', () => {
  type Start = (view: VueWrapper) => Promise<unknown>;
  const editAndSave: Start = async (view) => {
    await entry(view, 'life-5').find('.my-post-edit').trigger('click');
    await flushPromises();
    await view.find('[role="dialog"] form').trigger('submit');
  };
  const cases: Array<[string, 'post' | 'postJson', Start, boolean]> = [
    ['a bump that goes through', 'post', (view) => entry(view, 'used-1').find('.my-post-bump').trigger('click'), true],
    [
      'a status change that is refused',
      'post',
      (view) => entry(view, 'used-1').find('.my-post-trade-status').setValue('paused'),
      false,
    ],
    [
      'a delete that goes through',
      'postJson',
      (view) => entry(view, 'used-1').find('.my-post-delete').trigger('click'),
      true,
    ],
    ['a save that goes through', 'postJson', editAndSave, true],
    ['a save that fails', 'postJson', editAndSave, false],
  ];

  it.each(cases)('%s leaves nothing for the next member', async (_name, call, start, succeeds) => {
    vi.stubGlobal('confirm', () => true);
    const { view } = await mountScreen();
    const held = deferred<unknown>();
    service[call].mockReturnValueOnce(held.promise);
    await start(view);
    expect(service[call]).toHaveBeenCalledTimes(1);

    Object.assign(auth, { isAuthenticated: false, user: null });
    await flushPromises();
    Object.assign(auth, { isAuthenticated: true, user: { id: '8', displayName: '李', avatar: '' } });
    await flushPromises();
    // The next member starts on an edit of their own before the old answer comes.
    await entry(view, 'used-2').find('.my-post-edit').trigger('click');
    await flushPromises();
    if (succeeds) held.resolve({});
    else held.reject(new Error('HTTP_500'));
    await flushPromises();

    expect(keys(view)).toEqual(['used-1', 'used-2', 'community-1', 'life-5']);
    expect(view.findAll('.my-post-entry.busy')).toHaveLength(0);
    expect(view.find('.my-post-form-title').element).toHaveProperty('value', '物品2');
    expect(view.find('.my-post-form-error').exists()).toBe(false);
    expect(view.find('.my-posts-notice').exists()).toBe(false);
    await view.find('.my-post-cancel').trigger('click');
    expect(view.find('[role="dialog"]').exists()).toBe(false);
    expect(view.find('.my-posts-error').exists()).toBe(false);
  });
});

describe('delete and view', () => {
  it('asks first, then removes the entry without a reload', async () => {
    const { view } = await mountScreen();
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    await entry(view, 'community-1').find('.my-post-delete').trigger('click');
    expect(confirm).toHaveBeenCalledWith('确定删除这条社区发布吗？');
    expect(service.postJson).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    await entry(view, 'used-2').find('.my-post-delete').trigger('click');
    await flushPromises();
    expect(confirm).toHaveBeenLastCalledWith('确定删除这条闲置发布吗？');
    expect(service.postJson.mock.calls).toEqual([
      ['member_personal_store', 'delete_items', { items_commonid: '902', items_id: '2' }],
    ]);
    expect(keys(view)).toEqual(['used-1', 'community-1', 'life-5']);
    expect(listCalls()).toBe(1);
    expect(view.find('.my-posts-notice').text()).toBe('发布内容已删除。');
  });

  it('hands a listing to the market and a post to the board', async () => {
    const { view, router } = await mountScreen();
    await entry(view, 'used-2').find('.my-post-view').trigger('click');
    await flushPromises();
    expect([router.currentRoute.value.path, sessionStorage.getItem('tamwick.home.itemId')]).toEqual(['/', '2']);
    await entry(view, 'life-5').find('.my-post-main').trigger('click');
    await flushPromises();
    expect([router.currentRoute.value.path, sessionStorage.getItem('tamwick.community.query')]).toEqual([
      '/community',
      '找猫',
    ]);
  });
});
