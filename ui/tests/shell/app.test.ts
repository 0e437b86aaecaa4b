import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import App from '@/App.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { startInsideHost } from '../support/hostBridge';

const auth = reactive({
  isAuthenticated: false,
  user: null,
  initialize: vi.fn(() => Promise.resolve()),
});

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));

/** The application as main.ts builds it, on an in-memory history. */
async function startApp(path: string, insideHost: boolean) {
  if (insideHost) {
    startInsideHost({
      check_desktop_update: () => {
        throw new Error('offline');
      },
    });
  }
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  const wrapper = mount(App, { global: { plugins: [createPinia(), createAppI18n(), router] } });
  await flushPromises();
  return { wrapper, router };
}

beforeEach(() => {
  localStorage.clear();
  auth.initialize.mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the application', () => {
  it('shows the shell with the screen of the route and restores the session', async () => {
    const { wrapper } = await startApp('/profile/posts', false);
    expect(wrapper.find('.app-frame aside.sidebar').exists()).toBe(true);
    expect(wrapper.find('main.main-content .my-posts-view').exists()).toBe(true);
    expect(wrapper.find('.window-drag-region').exists()).toBe(true);
    expect(wrapper.find('.brand-mark').attributes('alt')).toBe('Tamwick');
    expect(wrapper.find('.publish-button').text()).toBe('发布');
    expect(wrapper.find('.sidebar-update-button').exists()).toBe(false);
    expect(auth.initialize).toHaveBeenCalledTimes(1);
    expect(document.documentElement.lang).toBe('zh-Hans');
    expect(localStorage.getItem('tamwick.locale')).toBe('zh-Hans');
    expect(console.error).not.toHaveBeenCalled();
  });

  it('inside the host shows the update button and logs a failed start-up check quietly', async () => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    const { wrapper } = await startApp('/', true);
    expect(wrapper.find('.sidebar-update-button').exists()).toBe(true);
    expect(console.error).toHaveBeenCalledWith('desktop update check failed', new Error('offline'));
    expect(alert).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
