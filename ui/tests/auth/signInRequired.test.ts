import { beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive, toRefs } from 'vue';
import { mount } from '@vue/test-utils';
import SignInRequiredPanel from '@/components/auth/SignInRequiredPanel.vue';
import { createAppI18n } from '@/i18n';

const auth = reactive({ initialized: false, isAuthenticated: false });

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));
vi.mock('pinia', async (original) => ({
  ...(await original<typeof import('pinia')>()),
  storeToRefs: (store: typeof auth) => toRefs(store),
}));
vi.mock('@/components/auth/LoginPanel.vue', () => ({
  default: { name: 'LoginPanel', emits: ['success'], template: '<form class="login-panel" />' },
}));

function gate() {
  return mount(SignInRequiredPanel, {
    slots: { default: '<p class="member-content">orders</p>' },
    global: { plugins: [createAppI18n('zh-Hans')] },
  });
}

beforeEach(() => {
  auth.initialized = false;
  auth.isAuthenticated = false;
});

describe('a member screen', () => {
  it.each([
    ['before the stored session is looked up', false, false, false],
    ['when nobody is signed in', true, false, true],
    ['when a member is signed in', true, true, false],
  ])('%s shows the sign-in card: %s/%s -> %s', (_case, initialized, signedIn, showsLogin) => {
    auth.initialized = initialized;
    auth.isAuthenticated = signedIn;
    const wrapper = gate();
    expect(wrapper.find('.login-panel').exists()).toBe(showsLogin);
    expect(wrapper.find('.member-content').exists()).toBe(!showsLogin);
  });

  it('swaps the card for the content as soon as the member signs in', async () => {
    auth.initialized = true;
    const wrapper = gate();
    expect(wrapper.find('.login-panel').exists()).toBe(true);
    auth.isAuthenticated = true;
    await wrapper.vm.$nextTick();
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find('.member-content').exists()).toBe(true);
  });
});
