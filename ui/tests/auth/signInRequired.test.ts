import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, reactive } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router';
import AppShell from '@/components/shell/AppShell.vue';
import { useSignInRequired } from '@/components/auth/useSignInRequired';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';

const auth = reactive({
  initialized: false,
  isAuthenticated: false,
  user: null,
  initialize: vi.fn(() => Promise.resolve()),
});

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));
// The shell asks for the unread count once a member is signed in; no request leaves the test.
vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/components/auth/LoginPanel.vue', () => ({
  default: { name: 'LoginPanel', emits: ['success'], render: () => h('form', { class: 'login-panel' }) },
}));

async function openAt(path: string, router: Router = createAppRouter(createMemoryHistory())) {
  await router.push(path);
  const wrapper = mount(RouterView, { global: { plugins: [router, createAppI18n('zh-Hans')] } });
  await flushPromises();
  return wrapper;
}

function signedIn(initialized: boolean, member: boolean) {
  auth.initialized = initialized;
  auth.isAuthenticated = member;
}

beforeEach(() => signedIn(false, false));

describe('member screens', () => {
  it.each([['/messages', '.messages-view']])(
    '%s shows the sign-in panel in place of the screen once nobody is signed in',
    async (path, screen) => {
      signedIn(true, false);
      const wrapper = await openAt(path);
      expect(wrapper.find('main .sign-in-required .login-panel').exists()).toBe(true);
      expect(wrapper.find(screen).exists()).toBe(false);
    },
  );

  it.each([
    ['before the stored session is looked up', false, false],
    ['when a member is signed in', true, true],
  ])('show the screen %s', async (_case, initialized, member) => {
    signedIn(initialized, member);
    const wrapper = await openAt('/orders');
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find('main .orders-view').exists()).toBe(true);
  });

  it.each([
    ['/profile/posts', '.my-posts-view'],
    ['/orders?state=2', '.orders-view'],
    ['/profile/settings/blocks', '.profile-settings-view'],
  ])('%s keeps its header above its own sign-in panel', async (path, screen) => {
    signedIn(true, false);
    const wrapper = await openAt(path);
    expect(wrapper.find(`main .sign-in-required ${screen}`).exists()).toBe(false);
    expect(wrapper.find(`main ${screen} .page-header + .sign-in-required .login-panel`).exists()).toBe(true);
  });

  it('swap the panel for the screen as soon as the member signs in', async () => {
    signedIn(true, false);
    const wrapper = await openAt('/orders');
    auth.isAuthenticated = true;
    await flushPromises();
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find('main .orders-view').exists()).toBe(true);
  });
});

describe('open screens', () => {
  it.each([
    ['/', '.home-view'],
    ['/community', '.community-view'],
    ['/mall', '.mall-view'],
  ])('%s shows its screen while nobody is signed in', async (path, screen) => {
    signedIn(true, false);
    const wrapper = await openAt(path);
    expect(wrapper.find('.login-panel').exists()).toBe(false);
    expect(wrapper.find(`main ${screen}`).exists()).toBe(true);
  });
});

describe('a member screen that presents sign-in itself', () => {
  const Probe = defineComponent(() => {
    const required = useSignInRequired();
    return () => h('p', { class: 'probe' }, required.value ? 'sign in here' : 'content');
  });
  const router = () =>
    createRouter({
      history: createMemoryHistory(),
      routes: [
        {
          path: '/',
          component: AppShell,
          children: [
            { path: 'own', component: Probe, meta: { memberOnly: true, ownSignIn: true } },
            { path: 'open', component: Probe },
          ],
        },
      ],
    });

  it('is left to show it, and learns from the same rule when to', async () => {
    signedIn(true, false);
    const own = await openAt('/own', router());
    expect(own.find('.login-panel').exists()).toBe(false);
    expect(own.find('main .probe').text()).toBe('sign in here');
    auth.isAuthenticated = true;
    await flushPromises();
    expect(own.find('main .probe').text()).toBe('content');

    auth.isAuthenticated = false;
    expect((await openAt('/open', router())).find('main .probe').text()).toBe('content');
  });
});
