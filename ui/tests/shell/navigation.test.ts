import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { createMemoryHistory } from 'vue-router';
import SidebarNavPanel from '@/components/shell/SidebarNavPanel.vue';
import { createAppI18n } from '@/i18n';
import { createAppRouter } from '@/router';

async function navAt(path: string, unreadCount = 0) {
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  const wrapper = mount(SidebarNavPanel, {
    props: { badges: { messages: unreadCount } },
    global: { plugins: [router, createAppI18n('zh-Hans')] },
  });
  return { router, wrapper };
}

const activeLabels = (wrapper: Awaited<ReturnType<typeof navAt>>['wrapper']) =>
  wrapper.findAll('.nav-item.active').map((item) => item.find('.nav-label').text());

describe('the navigation', () => {
  it('lists the five sections in order with their targets', async () => {
    const { wrapper } = await navAt('/');
    const items = wrapper.findAll('.nav-item');
    expect(items.map((item) => item.text())).toEqual(['闲置', '社区', '商城', '消息', '我的']);
    expect(items.map((item) => item.attributes('href'))).toEqual(['/', '/community', '/mall', '/messages', '/profile']);
    expect(wrapper.find('nav').attributes('aria-label')).toBe('主菜单');
  });

  it.each([
    ['/', ['闲置']],
    ['/community', ['社区']],
    ['/mall', ['商城']],
    ['/messages', ['消息']],
    ['/orders', []],
    ['/orders?state=2', []],
    ['/profile', ['我的']],
    ['/profile/posts', ['我的']],
    ['/profile/settings/unknown', ['我的']],
    ['/profile/settings', ['我的']],
  ])('at %s marks %j active', async (path, expected) => {
    const { wrapper } = await navAt(path);
    expect(activeLabels(wrapper)).toEqual(expected);
  });

  it('resolves the settings route with and without a section', async () => {
    const { router } = await navAt('/profile/settings/unknown');
    expect(router.currentRoute.value.name).toBe('profile-settings');
    expect(router.currentRoute.value.params.section).toBe('unknown');
    await router.push('/profile/settings/');
    expect(router.currentRoute.value.name).toBe('profile-settings');
    expect(router.resolve('/nowhere').matched).toEqual([]);
  });

  it.each([
    [0, null],
    [5, '5'],
    [1234, '1234'],
  ])('with %i unread shows the badge %j on messages only', async (count, shown) => {
    const { wrapper } = await navAt('/', count);
    const badges = wrapper.findAll('.badge');
    if (shown === null) {
      expect(badges).toHaveLength(0);
    } else {
      expect(badges).toHaveLength(1);
      expect(badges[0].text()).toBe(shown);
      expect(wrapper.findAll('.nav-item')[3].find('.badge').exists()).toBe(true);
    }
  });
});
