import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, reactive } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createMemoryHistory } from 'vue-router';
import MemberToolsDialog from '@/components/memberTools/MemberToolsDialog.vue';
import type { MemberToolsMode } from '@/components/memberTools/useMemberTools';
import { V1ApiError } from '@/api/ServiceClient';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { deferred } from '../support/deferred';
import { service } from '../support/serviceClient';

const auth = reactive({ initialized: true, isAuthenticated: true, user: { id: '10006' } as { id: string } | null });

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));
vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/components/auth/LoginPanel.vue', () => ({
  default: { name: 'LoginPanel', emits: ['success'], render: () => h('form', { class: 'login-panel' }) },
}));

type Answer = (params: Record<string, unknown>) => unknown;
/** The service's answers by "controller/method"; a call to anything else fails the call. */
let routes: Record<string, Answer> = {};

function answerFrom(controller: string, method: string, params: unknown): Promise<unknown> {
  const route = routes[`${controller}/${method}`];
  if (!route) return Promise.reject(new Error(`unexpected ${controller}/${method}`));
  return Promise.resolve().then(() => route((params ?? {}) as Record<string, unknown>));
}

const page = (data: unknown, hasMore = false) => ({ data, hasMore, pageTotal: 1 });
const failure = () => Promise.reject(new V1ApiError('boom', 500));
const calls = (form: { mock: { calls: unknown[][] } }, method: string) =>
  form.mock.calls.filter((call) => call[1] === method).map((call) => call[2]);

let mounted: VueWrapper | null = null;

async function openTools(mode: MemberToolsMode, locale = 'zh-Hans') {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/profile');
  const wrapper = mount(MemberToolsDialog, {
    props: { open: true, mode },
    global: { plugins: [router, createAppI18n(locale)] },
  });
  mounted = wrapper;
  await flushPromises();
  return { wrapper, router };
}

const texts = (wrapper: VueWrapper, selector: string) => wrapper.findAll(selector).map((node) => node.text());

beforeEach(() => {
  service.reset();
  routes = {};
  auth.isAuthenticated = true;
  auth.user = { id: '10006' };
  sessionStorage.clear();
  for (const form of [service.get, service.getPage, service.post, service.postPage, service.postJson]) {
    form.mockImplementation((controller: string, method: string, params?: unknown) =>
      answerFrom(controller, method, params),
    );
  }
});

afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.unstubAllGlobals();
});

describe('the frame', () => {
  it('names the dialog by the mode, closes on a press on the backdrop, holds sign-in while signed out', async () => {
    auth.isAuthenticated = false;
    auth.user = null;
    routes['member_fund/predepositlog'] = () => page([]);
    const { wrapper } = await openTools('balance');
    expect(wrapper.find('[role="dialog"]').attributes('aria-label')).toBe('余额明细');
    expect(wrapper.find('.member-tools-body .login-panel').exists()).toBe(true);
    expect(service.getPage).not.toHaveBeenCalled();

    auth.isAuthenticated = true;
    auth.user = { id: '10006' };
    await flushPromises();
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find('.member-tools-empty').text()).toBe('暂无余额变动记录。');

    await wrapper.find('.member-tools-dialog').trigger('mousedown');
    expect(wrapper.emitted('close')).toBeUndefined();
    await wrapper.find('.modal-backdrop').trigger('mousedown');
    expect(wrapper.emitted('close')).toHaveLength(1);
  });
});

describe('balance and points', () => {
  it('appends the next page of the ledger even where its made-up ids repeat', async () => {
    routes['member_fund/predepositlog'] = ({ curpage }) =>
      page(
        [{ date: '12-01', list: [{ lg_type: 'recharge', lg_av_amount: curpage === 1 ? '100' : '5', lg_id: '' }] }],
        curpage === 1,
      );
    const { wrapper } = await openTools('balance', 'ko');
    expect(texts(wrapper, '.member-tools-row-value')).toEqual(['+CN¥100.00']);
    await wrapper.find('.member-tools-more').trigger('click');
    await flushPromises();
    expect(texts(wrapper, '.member-tools-row-title')).toEqual(['충전', '충전']);
    expect(texts(wrapper, '.member-tools-row-value')).toEqual(['+CN¥100.00', '+CN¥5.00']);
    expect(wrapper.find('.member-tools-more').exists()).toBe(false);
  });

  it('asks nothing for an empty card number and keeps a refused card listed as refused', async () => {
    routes['member_fund/predepositlog'] = () => page([]);
    routes['member_fund/rechargecard_add'] = failure;
    const { wrapper } = await openTools('balance');
    await wrapper.find('.member-tools-recharge-input').setValue('   ');
    await wrapper.find('.member-tools-recharge').trigger('submit');
    expect(wrapper.find('.member-tools-error').text()).toBe('请输入充值卡号。');
    expect(service.post).not.toHaveBeenCalled();

    await wrapper.find('.member-tools-recharge-input').setValue(' RC-1 ');
    await wrapper.find('.member-tools-recharge').trigger('submit');
    await flushPromises();
    expect(calls(service.post, 'rechargecard_add')).toEqual([{ rc_sn: 'RC-1' }]);
    expect(wrapper.find('.member-tools-error').text()).toBe('无法使用该充值卡。');
    expect(wrapper.emitted('changed')).toBeUndefined();
  });

  it('shows the rule tiles and signed points; a failed rules request leaves them out', async () => {
    routes['member_points/pointslog'] = () =>
      page({
        log_list: [
          { pl_stage: 'order', pl_points: '-20' },
          { pl_stage: 'signin', pl_points: '0' },
        ],
      });
    routes['member_points/points_rule'] = () => ({
      rules: { points_reg: '100', points_login: '5', points_comments: '10', points_orderrate: '2' },
    });
    const { wrapper } = await openTools('points');
    expect(texts(wrapper, '.member-tools-rule strong')).toEqual(['+100', '+5', '+10', '2%']);
    expect(texts(wrapper, '.member-tools-row-value')).toEqual(['-20', '+0']);
    mounted?.unmount();

    routes['member_points/points_rule'] = failure;
    const again = await openTools('points');
    expect(again.wrapper.find('.member-tools-rules').exists()).toBe(false);
    expect(texts(again.wrapper, '.member-tools-row-title')).toEqual(['订单消费', '每日签到']);
    expect(again.wrapper.find('.member-tools-error').exists()).toBe(false);
  });
});

describe('after an action succeeded, a failed reload shows as a load failure', () => {
  it.each([
    {
      name: 'a recharge card',
      mode: 'balance' as const,
      setUp: () => {
        routes['member_fund/predepositlog'] = () => page([]);
        routes['member_fund/rechargecard_add'] = () => null;
      },
      act: async (wrapper: VueWrapper) => {
        await wrapper.find('.member-tools-recharge-input').setValue('RC-1');
        routes['member_fund/predepositlog'] = failure;
        await wrapper.find('.member-tools-recharge').trigger('submit');
      },
      notice: '充值成功。',
    },
    {
      name: 'a received voucher',
      mode: 'vouchers' as const,
      setUp: () => {
        routes['member_voucher/voucher_list'] = () => page({ voucher_list: [] });
        routes['member_voucher/template_list'] = () => page({ template_list: [{ voucher_t_id: '9', can_receive: 1 }] });
        routes['member_voucher/voucher_freeex'] = () => null;
      },
      act: async (wrapper: VueWrapper) => {
        routes['member_voucher/voucher_list'] = failure;
        await wrapper.find('.member-tools-receive').trigger('click');
      },
      notice: '优惠券已领取。',
    },
    {
      name: 'an added friend',
      mode: 'friends' as const,
      setUp: () => {
        routes['member_friend/list'] = () => ({ friend_list: [] });
        routes['member_friend/search'] = () => ({ member_list: [{ member_id: 7, name: '金' }] });
        routes['member_friend/add'] = () => null;
      },
      act: async (wrapper: VueWrapper) => {
        await wrapper.find('.member-tools-search-input').setValue('金');
        await wrapper.find('.member-tools-friend-search').trigger('submit');
        await flushPromises();
        routes['member_friend/list'] = failure;
        routes['member_friend/search'] = failure;
        await wrapper.find('.member-tools-add').trigger('click');
      },
      notice: '已添加好友。',
    },
  ])('$name', async ({ mode, setUp, act, notice }) => {
    setUp();
    const { wrapper } = await openTools(mode);
    await act(wrapper);
    await flushPromises();
    expect(wrapper.find('.member-tools-error').text()).toBe('无法加载记录。');
    expect(wrapper.find('.member-tools-notice').text()).toBe(notice);
    expect(wrapper.emitted('changed')).toHaveLength(1);
  });
});

describe('late answers', () => {
  it('drops a next page asked before a reload', async () => {
    const secondPage = deferred<unknown>();
    routes['member_fund/predepositlog'] = ({ curpage }) =>
      curpage === 1
        ? page([{ date: 'd', list: [{ lg_type: 'refund', lg_av_amount: '1' }] }], true)
        : secondPage.promise;
    routes['member_fund/rechargecard_add'] = () => null;
    const { wrapper } = await openTools('balance');
    await wrapper.find('.member-tools-more').trigger('click');
    await wrapper.find('.member-tools-recharge-input').setValue('RC-1');
    await wrapper.find('.member-tools-recharge').trigger('submit');
    await flushPromises();
    secondPage.resolve(page([{ date: 'd', list: [{ lg_type: 'cash_pay', lg_av_amount: '7' }] }]));
    await flushPromises();
    expect(texts(wrapper, '.member-tools-row-title')).toEqual(['退款']);
    expect(wrapper.find('.member-tools-more').text()).toBe('加载更多');
  });

  it('drops the first page of a mode left, and a next page of a voucher tab left', async () => {
    const balance = deferred<unknown>();
    routes['member_fund/predepositlog'] = () => balance.promise;
    const nextVouchers = deferred<unknown>();
    routes['member_voucher/voucher_list'] = ({ curpage }) =>
      curpage === 1 ? page({ voucher_list: [{ voucher_id: '1', voucher_title: '一' }] }, true) : nextVouchers.promise;
    routes['member_voucher/template_list'] = () => page({ template_list: [{ voucher_t_id: '9', title: '九' }] });
    const { wrapper } = await openTools('balance');
    await wrapper.setProps({ mode: 'vouchers' });
    await flushPromises();
    balance.resolve(page([{ date: 'd', list: [{ lg_type: 'refund' }] }]));
    await flushPromises();
    expect(wrapper.find('.member-tools-ledger').exists()).toBe(false);

    await wrapper.find('.member-tools-more').trigger('click');
    await wrapper.find('[data-tab="available"]').trigger('click');
    nextVouchers.resolve(page({ voucher_list: [{ voucher_id: '2', voucher_title: '二' }] }));
    await flushPromises();
    await wrapper.find('[data-tab="owned"]').trigger('click');
    expect(texts(wrapper, '.member-tools-voucher-title')).toEqual(['一']);
    await wrapper.find('.member-tools-more').trigger('click');
    expect(calls(service.postPage, 'voucher_list').map((params) => (params as { curpage: number }).curpage)).toEqual([
      1, 2, 2,
    ]);
  });
});

describe('friends', () => {
  const friends = [
    { member_id: '1', friend_alias: '老金', name: '金', friend_status: 'accepted' },
    { member_id: '2', name: '朴', friend_status: 'accepted' },
  ];

  it('runs one remove or block per friend at a time and holds up nothing else', async () => {
    routes['member_friend/list'] = () => ({ friend_list: friends });
    const removal = deferred<unknown>();
    routes['member_friend/delete'] = () => removal.promise;
    routes['member_friend/block'] = () => null;
    routes['member_friend/search'] = () => ({
      member_list: [{ member_id: '3', name: '李', friend_status: 'requested' }],
    });
    const confirm = vi.fn(() => true);
    vi.stubGlobal('confirm', confirm);
    const { wrapper } = await openTools('friends');
    const first = () => wrapper.find('[data-member-id="1"]');
    await first().find('.member-tools-remove').trigger('click');
    await first().find('.member-tools-remove').trigger('click');
    await first().find('.member-tools-block').trigger('click');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm).toHaveBeenCalledWith('确定删除该好友吗？');

    await wrapper.find('[data-member-id="2"] .member-tools-block').trigger('click');
    await wrapper.find('.member-tools-search-input').setValue('李');
    await wrapper.find('.member-tools-friend-search').trigger('submit');
    await flushPromises();
    expect(texts(wrapper, '.member-tools-friend .member-tools-friend-name')).toEqual(['老金']);
    expect(texts(wrapper, '.member-tools-result .member-tools-friend-status')).toEqual(['申请中']);
    expect(wrapper.find('.member-tools-result .member-tools-add').exists()).toBe(true);

    removal.resolve(null);
    await flushPromises();
    expect(calls(service.postJson, 'delete')).toEqual([{ member_id: '1' }]);
    expect(calls(service.postJson, 'block')).toEqual([{ member_id: '2' }]);
    expect(wrapper.findAll('.member-tools-friend')).toHaveLength(0);
    expect(wrapper.find('.member-tools-notice').text()).toBe('已删除好友。');
    expect(wrapper.emitted('changed')).toHaveLength(2);
  });

  it('saves an alias from the pre-filled prompt; a cleared one keeps the name and changes no counter', async () => {
    routes['member_friend/list'] = () => ({ friend_list: friends });
    routes['member_friend/alias'] = () => null;
    const prompt = vi.fn((): string | null => '  老金哥 ');
    vi.stubGlobal('prompt', prompt);
    const { wrapper } = await openTools('friends');
    await wrapper.find('[data-member-id="1"] .member-tools-alias').trigger('click');
    await flushPromises();
    expect(prompt).toHaveBeenCalledWith('请输入好友备注，留空可删除备注。', '老金');
    prompt.mockReturnValueOnce('');
    await wrapper.find('[data-member-id="1"] .member-tools-alias').trigger('click');
    await flushPromises();
    expect(prompt).toHaveBeenLastCalledWith('请输入好友备注，留空可删除备注。', '老金哥');
    expect(calls(service.postJson, 'alias')).toEqual([
      { member_id: '1', alias: '老金哥' },
      { member_id: '1', alias: '' },
    ]);
    expect(wrapper.find('[data-member-id="1"] .member-tools-friend-name').text()).toBe('老金哥');
    expect(wrapper.find('.member-tools-notice').text()).toBe('好友备注已保存。');
    expect(wrapper.emitted('changed')).toBeUndefined();
  });
});

describe('vouchers', () => {
  it('opens on the offers when nothing is held, without load-more there; a received one shows under the held', async () => {
    let held: unknown[] = [];
    routes['member_voucher/voucher_list'] = () => page({ voucher_list: held }, true);
    routes['member_voucher/template_list'] = () =>
      page({
        template_list: [
          { voucher_t_id: '8', title: '满100减10', voucher_t_price: '10', voucher_t_limit: '100', can_receive: '1' },
          { voucher_t_id: '9', title: '满减', can_receive: '0', receive_message: '已领完' },
          { voucher_t_id: '10', title: '满减', can_receive: 0 },
        ],
      });
    routes['member_voucher/voucher_freeex'] = () => {
      held = [{ voucher_id: '1', voucher_t_title: '满100减10' }];
      return null;
    };
    const { wrapper } = await openTools('vouchers');
    expect(wrapper.find('.member-tools-voucher-tabs .active').text()).toBe('可领取优惠券 3');
    expect(wrapper.find('.member-tools-more').exists()).toBe(false);
    expect(
      wrapper
        .findAll('.member-tools-receive')
        .map((button) => [button.text(), button.attributes('disabled') !== undefined]),
    ).toEqual([
      ['领取', false],
      ['已领完', true],
      ['暂不可领取', true],
    ]);
    expect(wrapper.find('.member-tools-voucher-terms').text()).toBe('满 ¥100.00 可用');

    await wrapper.find('.member-tools-receive').trigger('click');
    await flushPromises();
    expect(calls(service.post, 'voucher_freeex')).toEqual([{ tid: '8' }]);
    expect(wrapper.find('.member-tools-voucher-tabs .active').text()).toBe('我的优惠券 1');
    expect(texts(wrapper, '.member-tools-voucher-title')).toEqual(['满100减10']);
    expect(wrapper.find('.member-tools-notice').text()).toBe('优惠券已领取。');
    expect(wrapper.emitted('changed')).toHaveLength(1);
  });
});

describe('favourites', () => {
  const favorites = {
    favorites_list: [
      { items_id: '31', items_name: '二手自行车', favorite_scope: 'used', items_price: '80' },
      { items_id: '32', items_name: '大米' },
    ],
  };
  const liked = { lists: [{ target_type: 'post', target_id: '41', title: '延吉美食' }] };

  it.each([
    { title: '二手自行车', key: 'tamwick.home.itemId', value: '31', path: '/' },
    { title: '大米', key: 'tamwick.mall.productId', value: '32', path: '/mall' },
    { title: '延吉美食', key: 'tamwick.community.query', value: '延吉美食', path: '/community' },
  ])('opening "$title" hands $key to $path and closes', async ({ title, key, value, path }) => {
    routes['member_favorites/favorites_list'] = () => page(favorites);
    routes['member_neighborhood_hub/liked_list'] = () => page(liked);
    const { wrapper, router } = await openTools('favorites');
    const entry = wrapper.findAll('.member-tools-favorite').find((row) => row.find('strong').text() === title);
    await entry!.find('.member-tools-favorite-open').trigger('click');
    await flushPromises();
    expect(sessionStorage.getItem(key)).toBe(value);
    const handOffKeys = ['tamwick.home.itemId', 'tamwick.mall.productId', 'tamwick.community.query'];
    expect(handOffKeys.filter((other) => sessionStorage.getItem(other) !== null)).toEqual([key]);
    expect(router.currentRoute.value.path).toBe(path);
    expect(wrapper.emitted('close')).toHaveLength(1);
  });

  it('removes an entry after the confirm box without reloading; without entries "browse" goes home', async () => {
    routes['member_favorites/favorites_list'] = () => page({ favorites_list: [favorites.favorites_list[1]] });
    routes['member_neighborhood_hub/liked_list'] = () => page({});
    routes['member_favorites/favorites_del'] = () => null;
    vi.stubGlobal('confirm', vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true));
    const { wrapper, router } = await openTools('favorites');
    await wrapper.find('.member-tools-favorite-remove').trigger('click');
    expect(service.post).not.toHaveBeenCalled();
    await wrapper.find('.member-tools-favorite-remove').trigger('click');
    await flushPromises();
    expect(calls(service.post, 'favorites_del')).toEqual([{ fav_id: '32', items_id: '32' }]);
    expect(calls(service.getPage, 'favorites_list')).toHaveLength(1);
    expect(wrapper.find('.member-tools-notice').text()).toBe('已取消收藏。');
    expect(wrapper.emitted('changed')).toHaveLength(1);

    await wrapper.find('.member-tools-browse').trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/');
    expect(wrapper.emitted('close')).toHaveLength(1);
  });
});
