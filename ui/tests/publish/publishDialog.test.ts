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

describe('the photo previews of the dialog', () => {
  /** Chooses `count` photos through the dialog's file input. */
  async function choosePhotos(count: number): Promise<void> {
    const input = wrapper!.find('.publish-photo-input');
    const files = Array.from({ length: count }, (_, i) => new File([new Uint8Array([i])], `${i}.jpg`));
    Object.defineProperty(input.element, 'files', { value: files, configurable: true });
    await input.trigger('change');
  }

  function mountOpen(): void {
    wrapper = mount(PublishDialog, {
      props: { open: true },
      global: { plugins: [createAppI18n('zh-Hans')] },
      attachTo: document.body,
    });
  }

  it('lets every preview URL go when the dialog is removed, including previews still being made', async () => {
    let urlCount = 0;
    const create = vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:preview-${(urlCount += 1)}`);
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    // A photo this web view cannot decode is shown from its own file.
    let decoding = (): Promise<void> => Promise.reject(new Error('cannot decode'));
    const decode = vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(() => decoding());
    try {
      mountOpen();
      await choosePhotos(3);
      await vi.waitFor(() => expect(wrapper!.findAll('.publish-photo-grid img')).toHaveLength(3));
      const shown = wrapper!.findAll('.publish-photo-grid img').map((img) => img.attributes('src'));
      expect(new Set(shown).size).toBe(3);
      revoke.mockClear();
      wrapper!.unmount();
      wrapper = null;
      expect(revoke.mock.calls.map(([url]) => url)).toEqual(shown);

      // Removed while the previews are being made: none of them gets a URL afterwards.
      let finish: (reason: Error) => void = () => undefined;
      decoding = () => new Promise((_resolve, reject) => (finish = reject));
      mountOpen();
      await choosePhotos(2);
      expect(wrapper!.findAll('.publish-photo-grid li')).toHaveLength(2);
      wrapper!.unmount();
      wrapper = null;
      const made = create.mock.calls.length;
      finish(new Error('cannot decode'));
      await flushPromises();
      expect(create).toHaveBeenCalledTimes(made);
    } finally {
      decode.mockRestore();
      create.mockRestore();
      revoke.mockRestore();
    }
  });
});
