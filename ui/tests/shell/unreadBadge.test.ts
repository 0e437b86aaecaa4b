import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createMemoryHistory, RouterView } from 'vue-router';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

let finishRestore: () => void = () => undefined;
const auth = reactive({
  initialized: false,
  isAuthenticated: false,
  user: null,
  pending: false,
  error: '',
  initialize: vi.fn(
    () =>
      new Promise<void>((done) => {
        finishRestore = done;
      }),
  ),
});

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));

const summary = (counts: Record<string, unknown>) => ({
  categories: Object.fromEntries(Object.entries(counts).map(([key, count]) => [key, { count }])),
});

let shell: VueWrapper | null = null;

/** The shell at /orders (an empty member screen), with the session restore still running. */
async function startShell() {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/orders');
  const i18n = createAppI18n('zh-Hans');
  const wrapper = mount(RouterView, { global: { plugins: [router, i18n] } });
  shell = wrapper;
  await flushPromises();
  const badge = () => {
    const found = wrapper.find('.nav-item .badge');
    return found.exists() ? found.text() : null;
  };
  return { wrapper, router, i18n, badge };
}

/** Ends the session restore with a member signed in, or nobody. */
async function restore(member: boolean): Promise<void> {
  auth.isAuthenticated = member;
  auth.initialized = true;
  finishRestore();
  await flushPromises();
}

beforeEach(() => {
  service.reset();
  auth.initialized = false;
  auth.isAuthenticated = false;
  service.get.mockResolvedValue(summary({ system: '3', interaction: 2, activity: 'x', mall: 0 }));
});

afterEach(() => {
  shell?.unmount();
  shell = null;
});

describe('the unread badge', () => {
  it('is refreshed once the session is restored, with the sum of the counts', async () => {
    const { badge } = await startShell();
    expect(service.get).not.toHaveBeenCalled();
    await restore(true);
    expect(service.get.mock.calls).toEqual([['member_message_center', 'summary']]);
    expect(badge()).toBe('5');
  });

  it('asks nothing while nobody is signed in', async () => {
    const { badge } = await startShell();
    await restore(false);
    expect(service.get).not.toHaveBeenCalled();
    expect(badge()).toBeNull();
  });

  it('follows sign-out, sign-in and the language, but not navigation', async () => {
    const { router, i18n, badge } = await startShell();
    await restore(true);
    auth.isAuthenticated = false;
    await flushPromises();
    expect(badge()).toBeNull();
    expect(service.get).toHaveBeenCalledTimes(1);

    service.get.mockResolvedValue(summary({ community: 120 }));
    auth.isAuthenticated = true;
    await flushPromises();
    expect(badge()).toBe('120');

    service.get.mockResolvedValue(summary({ system: 1 }));
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(service.get).toHaveBeenCalledTimes(3);
    expect(badge()).toBe('1');

    // The profile screen asks for its own summary; the badge asks nothing more.
    await router.push('/profile');
    await flushPromises();
    expect(service.get.mock.calls.filter(([controller]) => controller === 'member_message_center')).toHaveLength(3);
  });

  it('reads 0 when the summary fails, and an answer from before a sign-out does not bring it back', async () => {
    const { badge } = await startShell();
    service.get.mockRejectedValueOnce(new Error('INVALID_SERVER_RESPONSE'));
    await restore(true);
    expect(badge()).toBeNull();

    let answer: (value: unknown) => void = () => undefined;
    service.get.mockImplementationOnce(() => new Promise((done) => (answer = done)));
    auth.isAuthenticated = false;
    await flushPromises();
    auth.isAuthenticated = true;
    await flushPromises();
    auth.isAuthenticated = false;
    await flushPromises();
    answer(summary({ system: 9 }));
    await flushPromises();
    expect(badge()).toBeNull();
  });
});
