import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, reactive } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import ProfileSettingsView from '@/views/ProfileSettingsView.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { HostCommand } from '@/host/HostBridge';
import { deferred } from '../support/deferred';
import { fakeHost } from '../support/hostBridge';
import { service } from '../support/serviceClient';

const auth = reactive({
  initialized: true,
  isAuthenticated: false,
  user: null as { id: string } | null,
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
  default: { name: 'LoginPanel', render: () => h('form', { class: 'login-panel' }) },
}));
vi.mock('@/components/addresses/AddressManager.vue', () => ({
  default: { name: 'AddressManager', render: () => h('section', { class: 'address-manager' }) },
}));

function signIn(id = 'm10086') {
  auth.user = { id };
  auth.isAuthenticated = true;
}

const blockAnswer = {
  block_list: [
    { block_id: '7', author_name: '朴民秀', reason: '骚扰', created_at_text: '12-01' },
    { block_id: '8', author_name: '金小明', reason: '广告', created_at_text: '12-02' },
  ],
};
const reportAnswer = { inform_list: [{ inform_id: '31', inform_items_name: '手机', inform_state: 3 }] };

function answerLists() {
  service.get.mockImplementation(async (_controller, method) => (method === 'block_list' ? blockAnswer : reportAnswer));
}

let mounted: VueWrapper | null = null;

async function openSettings(path: string, locale = 'zh-Hans') {
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  const i18n = createAppI18n(locale);
  const wrapper = mount(ProfileSettingsView, {
    global: { plugins: [router, i18n, createPinia()] },
    attachTo: document.body,
  });
  mounted = wrapper;
  await flushPromises();
  return { wrapper, router, i18n };
}

beforeEach(() => {
  service.reset();
  auth.initialized = true;
  auth.isAuthenticated = false;
  auth.user = null;
  auth.signOut.mockClear();
});

afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

describe('what the page shows below its header', () => {
  const shown = (wrapper: VueWrapper) =>
    ['.settings-deleted-panel', '.sign-in-required', '.settings-layout'].filter((part) => wrapper.find(part).exists());

  it('signed out: only the sign-in panel, and nothing is asked', async () => {
    const { wrapper } = await openSettings('/profile/settings/notifications');
    expect(wrapper.find('.settings-header h1').text()).toBe('账号设置');
    expect(shown(wrapper)).toEqual(['.sign-in-required']);
    expect(service.get).not.toHaveBeenCalled();
  });

  it.each([
    ['/profile/settings', 'preferences', '语言与显示'],
    ['/profile/settings/nowhere', 'preferences', '语言与显示'],
    ['/profile/settings/reports', 'reports', '举报记录'],
  ])('signed in at %s: the navigation with %s', async (path, section, title) => {
    signIn();
    answerLists();
    const { wrapper } = await openSettings(path);
    expect(shown(wrapper)).toEqual(['.settings-layout']);
    expect(wrapper.find('.settings-nav-link.active').attributes('data-section')).toBe(section);
    expect(wrapper.find('.settings-section-title').text()).toBe(title);
  });

  it('after a deletion: only the completion panel, which stays once signed out, even if the sign-out fails', async () => {
    signIn('m10086');
    auth.signOut.mockImplementationOnce(async () => {
      auth.isAuthenticated = false;
      auth.user = null;
      throw new Error('vault');
    });
    service.post.mockResolvedValueOnce({ deleted: 1 });
    const { wrapper } = await openSettings('/profile/settings/account-deletion');
    await wrapper.find('.settings-deletion-start').trigger('click');
    const confirm = wrapper.find('.settings-deletion-confirm');
    expect(confirm.attributes('disabled')).toBeDefined();
    await wrapper.find('.settings-deletion-tick input').setValue(true);
    await wrapper.find('.settings-deletion-confirm').trigger('click');
    await flushPromises();
    expect(auth.signOut).toHaveBeenCalledTimes(1);
    expect(shown(wrapper)).toEqual(['.settings-deleted-panel']);
    expect(wrapper.find('.settings-deleted-panel h2').text()).toBe('账号已注销');
    expect(wrapper.find('.account-deletion-dialog').exists()).toBe(false);
  });
});

describe('account deletion dialog', () => {
  it('shows a failed attempt inside the dialog, which stays open with the box ticked', async () => {
    signIn('m10086');
    service.post.mockResolvedValue({ deleted: 0 });
    const { wrapper } = await openSettings('/profile/settings/account-deletion', 'ko');
    await wrapper.find('.settings-deletion-start').trigger('click');
    await wrapper.find('.settings-deletion-tick input').setValue(true);
    await wrapper.find('.settings-deletion-confirm').trigger('click');
    await flushPromises();
    expect(wrapper.find('.account-deletion-dialog .settings-deletion-error').text()).toBe(
      '계정을 삭제하지 못했습니다. 네트워크 확인 후 다시 시도해 주세요.',
    );
    expect((wrapper.find('.settings-deletion-tick input').element as HTMLInputElement).checked).toBe(true);
    expect(auth.signOut).not.toHaveBeenCalled();
    expect(service.post.mock.calls.map(([, method]) => method)).toEqual(['delete_account']);
  });

  it('closes only on a whole click on the backdrop, and never while deleting', async () => {
    signIn('m10086');
    const answer = deferred<unknown>();
    service.post.mockReturnValueOnce(answer.promise);
    const { wrapper } = await openSettings('/profile/settings/account-deletion');
    await wrapper.find('.settings-deletion-start').trigger('click');
    const backdrop = () => wrapper.find('.modal-backdrop');
    // A press inside the box released on the backdrop is no click on the backdrop.
    await wrapper.find('.account-deletion-dialog').trigger('mousedown');
    await backdrop().trigger('click');
    expect(wrapper.find('.account-deletion-dialog').exists()).toBe(true);

    await wrapper.find('.settings-deletion-tick input').setValue(true);
    await wrapper.find('.settings-deletion-confirm').trigger('click');
    expect(wrapper.find('.settings-deletion-confirm').text()).toBe('正在注销…');
    await backdrop().trigger('mousedown');
    await backdrop().trigger('click');
    expect(wrapper.find('.account-deletion-dialog').exists()).toBe(true);

    answer.reject(new Error('NETWORK'));
    service.post.mockRejectedValue(new Error('NETWORK'));
    await flushPromises();
    await backdrop().trigger('mousedown');
    await backdrop().trigger('click');
    expect(wrapper.find('.account-deletion-dialog').exists()).toBe(false);
  });
});

describe('the notification switch', () => {
  it('changes at once, is disabled while saving, and goes back when the save fails', async () => {
    signIn();
    service.get.mockResolvedValueOnce({ settings: { receive_message: '1' } });
    const save = deferred<unknown>();
    service.post.mockReturnValueOnce(save.promise);
    const { wrapper } = await openSettings('/profile/settings/notifications');
    const toggle = () => wrapper.find<HTMLInputElement>('.settings-notification-switch');
    expect(toggle().element.checked).toBe(true);

    await toggle().setValue(false);
    expect(toggle().element.checked).toBe(false);
    expect(toggle().attributes('disabled')).toBeDefined();
    expect(service.post.mock.calls[0]![2]).toMatchObject({ receive_message: 0, push_community: 0 });

    save.reject(new Error('REFUSED'));
    await flushPromises();
    expect(toggle().element.checked).toBe(true);
    expect(toggle().attributes('disabled')).toBeUndefined();
    expect(wrapper.find('.settings-error').text()).toBe('无法保存通知设置。');
  });
});

describe('blocks', () => {
  it('releases a block without a reload; its button is disabled while the release runs', async () => {
    signIn();
    answerLists();
    const release = deferred<unknown>();
    service.post.mockReturnValueOnce(release.promise);
    const { wrapper } = await openSettings('/profile/settings/blocks');
    const row = () => wrapper.find('[data-block-id="7"]');
    expect(row().find('.settings-block-meta').text()).toBe('骚扰 · 12-01');

    await row().find('.settings-unblock-button').trigger('click');
    expect(row().find('.settings-unblock-button').attributes('disabled')).toBeDefined();
    expect(service.post).toHaveBeenCalledWith('member_ugc_block', 'block_release', { block_id: '7' });
    release.resolve({});
    await flushPromises();
    expect(wrapper.findAll('.settings-block-row').map((entry) => entry.attributes('data-block-id'))).toEqual(['8']);
    expect(service.get).toHaveBeenCalledTimes(2);
  });

  it('hands the focus of a released block to the next one, and to the section entry when none is left', async () => {
    signIn();
    answerLists();
    const { wrapper } = await openSettings('/profile/settings/blocks');
    const button = (id: string) => wrapper.find(`[data-block-id="${id}"] .settings-unblock-button`);
    (button('7').element as HTMLElement).focus();
    await button('7').trigger('click');
    await flushPromises();
    expect(document.activeElement).toBe(button('8').element);
    await button('8').trigger('click');
    await flushPromises();
    expect(wrapper.findAll('.settings-block-row')).toHaveLength(0);
    expect(document.activeElement).toBe(wrapper.find('.settings-nav-link.active').element);
  });

  it('loads again on a change of language, clearing the error', async () => {
    signIn();
    service.get.mockRejectedValue(new Error('NETWORK'));
    const { wrapper, i18n } = await openSettings('/profile/settings/reports');
    expect(wrapper.find('.settings-error').text()).toBe('无法加载设置数据。');
    answerLists();
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(wrapper.find('.settings-error').exists()).toBe(false);
    expect(wrapper.find('.settings-report-state').text()).toBe('취소');
  });
});

describe('feedback and documents', () => {
  it('sends the trimmed draft with the loading line in place of the form, then clears it', async () => {
    signIn();
    const sent = deferred<unknown>();
    service.post.mockReturnValueOnce(sent.promise);
    const { wrapper } = await openSettings('/profile/settings/support');
    expect(wrapper.find('.settings-feedback-send').attributes('disabled')).toBeDefined();
    await wrapper.find('.settings-feedback-input').setValue('  扫码付款失败 ');
    await wrapper.find('.settings-feedback').trigger('submit');
    expect(service.post).toHaveBeenCalledWith('member_feedback', 'feedback_add', { feedback: '扫码付款失败' });
    expect(wrapper.find('.settings-feedback').exists()).toBe(false);
    expect(wrapper.find('.settings-loading').text()).toBe('正在加载…');
    sent.resolve({});
    await flushPromises();
    expect((wrapper.find('.settings-feedback-input').element as HTMLTextAreaElement).value).toBe('');
    expect(wrapper.find('.settings-notice').text()).toBe('反馈已提交。');
  });

  it('shows the failure of the host opener', async () => {
    signIn();
    fakeHost({ [HostCommand.openUrl]: () => Promise.reject(new Error('denied')) });
    const { wrapper } = await openSettings('/profile/settings/terms', 'ko');
    await wrapper.find('[data-document="privacy"]').trigger('click');
    await flushPromises();
    expect(wrapper.find('.settings-error').text()).toBe('개인정보 및 약관 페이지를 열지 못했습니다.');
  });
});

describe('after a sign-out', () => {
  it('drops a section answer that comes late and forgets what the member had', async () => {
    signIn('m1');
    const lists = deferred<unknown>();
    service.get.mockImplementation((_controller, method) =>
      method === 'block_list' ? lists.promise : Promise.resolve(reportAnswer),
    );
    const { wrapper } = await openSettings('/profile/settings/blocks');
    expect(wrapper.find('.settings-loading').text()).toBe('正在加载…');

    auth.isAuthenticated = false;
    auth.user = null;
    await flushPromises();
    signIn('m2');
    const second = deferred<unknown>();
    service.get.mockImplementation((_controller, method) =>
      method === 'block_list' ? second.promise : Promise.resolve({ inform_list: [] }),
    );
    await flushPromises();
    second.resolve({ block_list: [] });
    await flushPromises();
    expect(wrapper.find('.empty-state').text()).toBe('没有已屏蔽用户。');

    lists.resolve(blockAnswer);
    await flushPromises();
    expect(wrapper.find('.settings-block-row').exists()).toBe(false);
    expect(wrapper.find('.empty-state').text()).toBe('没有已屏蔽用户。');
  });

  it('clears the feedback draft', async () => {
    signIn('m1');
    const { wrapper } = await openSettings('/profile/settings/support');
    await wrapper.find('.settings-feedback-input').setValue('  扫码付款失败 ');
    auth.isAuthenticated = false;
    auth.user = null;
    await flushPromises();
    signIn('m2');
    await flushPromises();
    expect((wrapper.find('.settings-feedback-input').element as HTMLTextAreaElement).value).toBe('');
  });
});
