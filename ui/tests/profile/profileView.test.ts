import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, reactive } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createMemoryHistory } from 'vue-router';
import ProfileView from '@/views/ProfileView.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { deferred } from '../support/deferred';
import { service } from '../support/serviceClient';

interface FakeUser {
  id: string;
  username: string;
  displayName: string;
  avatar: string;
}

const auth = reactive({
  initialized: true,
  isAuthenticated: false,
  user: null as FakeUser | null,
  signOut: vi.fn(async () => {
    auth.isAuthenticated = false;
    auth.user = null;
  }),
});

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));
vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/components/auth/LoginPanel.vue', () => ({
  default: { name: 'LoginPanel', emits: ['success'], render: () => h('form', { class: 'login-panel' }) },
}));

const MEMBER: FakeUser = { id: '10006', username: 'yanji_zhao', displayName: '延吉 연길 赵英男', avatar: '' };

function signIn(user: FakeUser = MEMBER) {
  auth.user = user;
  auth.isAuthenticated = true;
}

const summaryAnswer = (balance: string, points = '1,050') => ({
  member_info: { predeposit: balance, point: points, order_nopay_count: '2', order_noeval_count: '1,005' },
});

let mounted: VueWrapper | null = null;

async function openProfile(locale = 'zh-Hans') {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/profile');
  const wrapper = mount(ProfileView, { global: { plugins: [router, createAppI18n(locale)] }, attachTo: document.body });
  mounted = wrapper;
  await flushPromises();
  return { wrapper, router };
}

const counters = (wrapper: Awaited<ReturnType<typeof openProfile>>['wrapper']) =>
  wrapper.findAll('.profile-counter').map((button) => button.find('.profile-counter-value').text());

afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.unstubAllGlobals();
});

beforeEach(() => {
  service.reset();
  auth.initialized = true;
  auth.isAuthenticated = false;
  auth.user = null;
  auth.signOut.mockClear();
});

describe('the profile page signed out', () => {
  it('shows the sign-in panel under its header and menu, and asks for nothing', async () => {
    const { wrapper } = await openProfile();
    expect(wrapper.find('.profile-header h1').text()).toBe('我的');
    expect(wrapper.find('.profile-menu-button').attributes('aria-label')).toBe('账号设置');
    expect(wrapper.find('.sign-in-required .login-panel').exists()).toBe(true);
    expect(wrapper.find('.profile-card').exists()).toBe(false);
    expect(service.get).not.toHaveBeenCalled();
  });

  it('shows neither before the stored session is looked up', async () => {
    auth.initialized = false;
    const { wrapper } = await openProfile();
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find('.profile-card').exists()).toBe(false);
  });

  it('loads the summary once the panel signs the member in', async () => {
    service.get.mockResolvedValue(summaryAnswer('5'));
    const { wrapper } = await openProfile();
    signIn();
    wrapper.findComponent({ name: 'LoginPanel' }).vm.$emit('success');
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥5.00');
  });
});

describe('the profile page signed in', () => {
  it.each([
    ['zh-Hans', '延吉 赵英男', 'yanji_zhao · ID 10006', ['¥12,345.60', '1050', '0', '0', '0'], ['2', '0', '0', '1005']],
    [
      'ko',
      '延吉 연길 赵英男',
      'yanji_zhao · ID 10006',
      ['CN¥12,345.60', '1050', '0', '0', '0'],
      ['2', '0', '0', '1005'],
    ],
  ])('in %s shows the card, the counters and the order states', async (locale, name, idLine, values, orders) => {
    signIn();
    service.get.mockResolvedValue(summaryAnswer('12,345.6'));
    const { wrapper } = await openProfile(locale);
    expect(service.get).toHaveBeenCalledWith('member_index', 'index', { lite: 1 });
    expect(wrapper.find('.profile-name').text()).toBe(name);
    expect(wrapper.find('.profile-card .avatar').text()).toBe(Array.from(name)[0]);
    expect(wrapper.find('.profile-id-line').text()).toBe(idLine);
    expect(counters(wrapper)).toEqual(values);
    expect(wrapper.findAll('.profile-order-state strong').map((count) => count.text())).toEqual(orders);
  });

  it('links the order states and both posts tiles', async () => {
    signIn();
    service.get.mockResolvedValue({});
    const { wrapper } = await openProfile();
    expect(wrapper.findAll('.profile-orders a').map((link) => link.attributes('href'))).toEqual([
      '/orders',
      '/orders?state=1',
      '/orders?state=2',
      '/orders?state=3',
      '/orders?state=5',
    ]);
    expect(wrapper.findAll('.profile-posts a').map((link) => link.attributes('href'))).toEqual([
      '/profile/posts',
      '/profile/posts',
      '/profile/posts',
    ]);
  });

  it('names a member without a name or login name by the generic word', async () => {
    signIn({ id: '7', username: '', displayName: '', avatar: '' });
    service.get.mockResolvedValue({});
    const { wrapper } = await openProfile();
    expect(wrapper.find('.profile-name').text()).toBe('用户');
    expect(wrapper.find('.profile-card .avatar').text()).toBe('用');
    expect(wrapper.find('.profile-id-line').text()).toBe('ID 7');
  });

  it('reads 0 everywhere after a failed load', async () => {
    signIn();
    service.get.mockRejectedValue(new Error('offline'));
    const { wrapper } = await openProfile();
    expect(counters(wrapper)).toEqual(['¥0.00', '0', '0', '0', '0']);
  });

  it('drops a summary asked for an earlier member', async () => {
    signIn();
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    service.get.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { wrapper } = await openProfile();

    signIn({ id: '10001', username: 'meishan_jin', displayName: '金美善', avatar: '' });
    await flushPromises();
    second.resolve(summaryAnswer('1'));
    await flushPromises();
    first.resolve(summaryAnswer('999'));
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥1.00');
  });

  it('drops a summary asked for before a sign-out, even when the same member is back', async () => {
    signIn();
    const before = deferred<unknown>();
    const after = deferred<unknown>();
    service.get.mockReturnValueOnce(before.promise).mockReturnValueOnce(after.promise);
    const { wrapper } = await openProfile();
    await auth.signOut();
    await flushPromises();
    signIn();
    await flushPromises();
    before.resolve(summaryAnswer('999'));
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥0.00');
    after.resolve(summaryAnswer('2'));
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥2.00');
  });

  it('signs out from the menu, closing it, and forgets the summary', async () => {
    signIn();
    service.get.mockResolvedValue(summaryAnswer('8'));
    const { wrapper } = await openProfile();
    const menu = wrapper.find('.profile-menu-button');
    await menu.trigger('click');
    expect(menu.attributes('aria-expanded')).toBe('true');
    expect(wrapper.findAll('.profile-menu-link').map((link) => link.text())).toEqual([
      '语言与显示',
      '通知设置',
      '收货地址管理',
      '条款与隐私',
      '屏蔽管理',
      '举报记录',
      '客服中心',
      '注销账号',
      '退出登录',
    ]);
    await wrapper.find('.profile-sign-out').trigger('click');
    await flushPromises();
    expect(auth.signOut).toHaveBeenCalledTimes(1);
    expect(wrapper.find('.profile-menu-popover').exists()).toBe(false);
    expect(wrapper.find('.login-panel').exists()).toBe(true);

    // Signing in again shows none of the counters of before while the new summary loads.
    const late = deferred<unknown>();
    service.get.mockReturnValueOnce(late.promise);
    signIn();
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥0.00');
    late.resolve(summaryAnswer('8'));
    await flushPromises();
    expect(counters(wrapper)[0]).toBe('¥8.00');
  });

  it('closes the menu when a settings link is followed', async () => {
    const { wrapper, router } = await openProfile();
    await wrapper.find('.profile-menu-button').trigger('click');
    await wrapper.findAll('.profile-menu-link')[2].trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe('/profile/settings/addresses');
    expect(wrapper.find('.profile-menu-popover').exists()).toBe(false);
  });

  it('closes the menu by keyboard: Escape goes back to its button, tabbing out of it closes it', async () => {
    const { wrapper } = await openProfile();
    const button = wrapper.find('.profile-menu-button');
    const popover = () => wrapper.find('.profile-menu-popover');
    await button.trigger('click');
    await wrapper.findAll('.profile-menu-link')[1].trigger('keydown', { key: 'Escape' });
    expect(popover().exists()).toBe(false);
    expect(document.activeElement).toBe(button.element);
    await button.trigger('click');
    const outside = document.createElement('button');
    document.body.append(outside);
    // Focus moving between its entries keeps it; focus leaving it, or a press on nothing, differ.
    await wrapper
      .find('.profile-sign-out')
      .trigger('focusout', { relatedTarget: wrapper.find('.profile-menu-link').element });
    expect(popover().exists()).toBe(true);
    await wrapper.find('.profile-sign-out').trigger('focusout', { relatedTarget: null });
    expect(popover().exists()).toBe(true);
    await wrapper.find('.profile-sign-out').trigger('focusout', { relatedTarget: outside });
    expect(popover().exists()).toBe(false);
    outside.remove();
  });
});

describe('the member tools from the counters', () => {
  it('opens each counter in its mode, reloads the counters on a change and removes the dialog on close', async () => {
    signIn();
    service.get.mockImplementation(async (controller: string) =>
      controller === 'member_index' ? summaryAnswer('8') : { friend_list: [{ member_id: '3', name: '李' }] },
    );
    service.getPage.mockResolvedValue({ data: [], hasMore: false, pageTotal: 1 });
    service.postPage.mockResolvedValue({ data: {}, hasMore: false, pageTotal: 1 });
    service.postJson.mockResolvedValue(null);
    vi.stubGlobal('confirm', () => true);
    const { wrapper } = await openProfile();
    const titles: string[] = [];
    for (const mode of ['balance', 'points', 'vouchers', 'favorites']) {
      await wrapper.find(`[data-counter="${mode}"]`).trigger('click');
      await flushPromises();
      titles.push(wrapper.find('.member-tools-dialog').attributes('aria-label')!);
      await wrapper.find('.member-tools-dialog .dialog-header .icon-button').trigger('click');
      expect(wrapper.find('.member-tools-dialog').exists()).toBe(false);
    }
    expect(titles).toEqual(['余额明细', '积分明细', '优惠券', '收藏管理']);

    await wrapper.find('[data-counter="friends"]').trigger('click');
    await flushPromises();
    const summaries = () => service.get.mock.calls.filter((call) => call[0] === 'member_index').length;
    expect(summaries()).toBe(1);
    await wrapper.find('.member-tools-friend .member-tools-remove').trigger('click');
    await flushPromises();
    expect(summaries()).toBe(2);
  });
});
