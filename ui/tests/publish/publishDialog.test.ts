import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import PublishDialog from '@/components/publish/PublishDialog.vue';
import { createAppI18n } from '@/i18n';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/stores/auth', () => import('../chat/fakeAuth').then((fake) => ({ useAuthStore: () => fake.auth })));

let wrapper: VueWrapper | null = null;

beforeEach(() => {
  service.reset();
  localStorage.clear();
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

describe('the publishing dialog', () => {
  it('shows the form error and the category error in the language switched to after they appeared', async () => {
    service.get.mockRejectedValue(new Error('offline'));
    service.postJson.mockRejectedValue(new Error('down'));
    const i18n = createAppI18n('zh-Hans');
    wrapper = mount(PublishDialog, { props: { open: true }, global: { plugins: [i18n] }, attachTo: document.body });
    await flushPromises();
    const categoryError = () => wrapper!.find('.publish-category-error');
    expect(categoryError().text()).toBe('分类加载失败，请稍后重试。');

    await wrapper.findAll('.publish-mode button')[1].trigger('click');
    await wrapper.find('.publish-title').setValue('找猫');
    await wrapper.find('.publish-description').setValue('橘色');
    await wrapper.find('.publish-form').trigger('submit');
    await flushPromises();
    expect(wrapper.find('.publish-error').text()).toBe('发布失败，草稿已保留。');

    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(wrapper.find('.publish-error').text()).toBe('게시물을 등록하지 못했습니다. 임시저장은 유지됩니다.');
    await wrapper.findAll('.publish-mode button')[0].trigger('click');
    expect(categoryError().text()).toBe('카테고리를 불러오지 못했습니다. 잠시 후 다시 시도해 주세요.');
  });
});
