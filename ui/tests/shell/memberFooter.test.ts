import { beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { mount } from '@vue/test-utils';
import { createMemoryHistory } from 'vue-router';
import SidebarMemberPanel from '@/components/shell/SidebarMemberPanel.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';

interface FakeUser {
  id: string;
  displayName: string;
  avatar: string;
}

const auth = reactive({ isAuthenticated: false, user: null as FakeUser | null });

vi.mock('@/stores/auth', () => ({ useAuthStore: () => auth }));

async function footer(locale = 'zh-Hans') {
  const router = createAppRouter(createMemoryHistory());
  await router.push('/mall');
  const wrapper = mount(SidebarMemberPanel, { global: { plugins: [router, createAppI18n(locale)] } });
  return { router, wrapper };
}

beforeEach(() => {
  auth.isAuthenticated = false;
  auth.user = null;
});

function signIn(user: FakeUser) {
  auth.user = user;
  auth.isAuthenticated = true;
}

describe('the member footer', () => {
  it('shows the avatar picture, the name and the id of a member with an avatar', async () => {
    signIn({ id: '1024', displayName: '金小明', avatar: 'https://img.example/a.png' });
    const { wrapper } = await footer();
    const image = wrapper.find('.avatar img');
    expect(image.attributes('src')).toBe('https://img.example/a.png');
    expect(image.attributes('alt')).toBe('');
    expect(wrapper.find('.account strong').text()).toBe('金小明');
    expect(wrapper.find('.account small').text()).toBe('ID 1024');

    // A picture that fails to load gives way to the initial.
    await image.trigger('error');
    expect(wrapper.find('.avatar img').exists()).toBe(false);
    expect(wrapper.find('.avatar').text()).toBe('金');
  });

  it.each([
    ['zh-Hans', '金小明', '金', '金小明'],
    ['zh-Hans', '的小店', '用', '用户'],
    ['ko', '的小店', '的', '的小店'],
    ['zh-Hans', '김민수', '用', '用户'],
    ['ko', '김민수', '김', '김민수'],
  ])('in %s shows %j without an avatar as %j and %j', async (locale, displayName, initial, name) => {
    signIn({ id: '7', displayName, avatar: '' });
    const { wrapper } = await footer(locale);
    expect(wrapper.find('.avatar img').exists()).toBe(false);
    expect(wrapper.find('.avatar').text()).toBe(initial);
    expect(wrapper.find('.account strong').text()).toBe(name);
    expect(wrapper.find('.account small').text()).toBe('ID 7');
  });

  it.each([
    ['zh-Hans', '登录', '需要登录'],
    ['ko', '로그인', '로그인이 필요합니다'],
  ])('in %s invites to sign in while nobody is signed in', async (locale, first, second) => {
    const { wrapper } = await footer(locale);
    expect(wrapper.find('.avatar svg').exists()).toBe(true);
    expect(wrapper.find('.avatar img').exists()).toBe(false);
    expect(wrapper.find('.account strong').text()).toBe(first);
    expect(wrapper.find('.account small').text()).toBe(second);
  });

  it('leads to the profile, also through the bell', async () => {
    const { router, wrapper } = await footer();
    expect(wrapper.find('a.sidebar-footer').attributes('href')).toBe('/profile');
    expect(wrapper.find('.icon-button').attributes('aria-label')).toBe('通知');
    await wrapper.find('.icon-button').trigger('click');
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/profile'));
  });
});
