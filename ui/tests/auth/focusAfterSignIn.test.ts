import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, RouterView } from 'vue-router';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { useAuthStore } from '@/stores/auth';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('qrcode', () => ({ default: { toDataURL: () => Promise.resolve('data:image/png;base64,QR') } }));

let wrapper: VueWrapper | null = null;

/** The screen at `path` with nobody signed in, the stored session looked up. */
async function openSignedOut(path: string) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useAuthStore().initialized = true;
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  wrapper = mount(RouterView, {
    global: { plugins: [pinia, router, createAppI18n('zh-Hans')] },
    attachTo: document.body,
  });
  await flushPromises();
  return wrapper;
}

/** Signs in through the card's SMS form, the focus on the code field as Enter leaves it. */
async function signInFromCard(view: VueWrapper) {
  await view.get('.login-panel input[name="phone"]').setValue('13800138000');
  const code = view.get('.login-panel input[name="code"]');
  await code.setValue('1234');
  (code.element as HTMLElement).focus();
  await view.get('.login-panel').trigger('submit');
  await flushPromises();
}

beforeEach(() => {
  service.reset();
  // Whatever the screens load after the sign-in answers empty; the sign-in answers a member.
  service.get.mockResolvedValue({});
  service.getPage.mockResolvedValue({ data: {}, hasMore: false, pageTotal: 1 });
  service.postPage.mockResolvedValue({ data: {}, hasMore: false, pageTotal: 1 });
  service.post.mockImplementation(async (_controller, method) =>
    method === 'sms_login' ? { key: 'tok', userid: '7', username: 'amy' } : {},
  );
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

describe('after signing in from a sign-in card', () => {
  it.each([
    ['the shell', '/messages', '.messages-view', '消息'],
    ['the orders', '/orders', '.orders-view', '我的订单'],
    ['the profile', '/profile', '.profile-view', '我的'],
    [
      'the settings (which rescue their own focus)',
      '/profile/settings/preferences',
      '.profile-settings-view',
      '账号设置',
    ],
  ])('the focus goes to the title of the screen in its place (%s)', async (_case, path, screen, title) => {
    const view = await openSignedOut(path);
    await signInFromCard(view);
    expect(view.find('.login-panel').exists()).toBe(false);
    const heading = view.get(`${screen} h1`);
    expect(heading.text()).toBe(title);
    expect(document.activeElement).toBe(heading.element);
  });

  it('the focus goes to the title of the mall when the cart tab drops its card', async () => {
    const view = await openSignedOut('/mall');
    await view.get('.mall-tab-cart').trigger('click');
    await signInFromCard(view);
    expect(view.find('.login-panel').exists()).toBe(false);
    expect(document.activeElement).toBe(view.get('.mall-view h1').element);
  });

  it('leaves the focus where the member put it when the card did not hold it', async () => {
    const view = await openSignedOut('/orders');
    const back = view.get('.orders-back').element as HTMLElement;
    back.focus();
    await useAuthStore().acceptSession({
      token: 'tok',
      signedInAt: 0,
      user: { id: '7', username: 'amy', displayName: 'amy', mobile: '', avatar: '' },
    });
    await flushPromises();
    expect(view.find('.login-panel').exists()).toBe(false);
    expect(document.activeElement).toBe(back);
  });
});
