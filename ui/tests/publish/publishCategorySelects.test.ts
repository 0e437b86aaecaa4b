import { afterEach, describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { nextTick } from 'vue';
import type { PublishCategory } from '@/api/publish';
import PublishCategorySelects from '@/components/publish/PublishCategorySelects.vue';
import { createAppI18n } from '@/i18n';

const levels: PublishCategory[][] = [
  [{ id: '1', parentId: '0', name: '数码', hasChild: true }],
  [{ id: '11', parentId: '1', name: '手机', hasChild: false }],
];

describe('the category selects and the keyboard focus', () => {
  let wrapper: VueWrapper | null = null;
  afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
  });

  async function mountFocused(level: number) {
    wrapper = mount(PublishCategorySelects, {
      props: { levels, chosenIds: ['1'], loading: false, error: '' },
      global: { plugins: [createAppI18n('zh-Hans')] },
      attachTo: document.body,
    });
    const select = wrapper.find<HTMLSelectElement>(`select[data-level="${level}"]`).element;
    select.focus();
    await wrapper.setProps({ loading: true });
    // The disabled select loses the focus to the page, as the web view does.
    const passing = document.createElement('button');
    document.body.append(passing);
    passing.focus();
    passing.remove();
    expect(document.activeElement).not.toBe(select);
    return select;
  }

  it('gives the focus back to the select that had it once the level is in', async () => {
    const select = await mountFocused(1);
    expect(select.disabled).toBe(true);
    await wrapper!.setProps({ loading: false });
    await nextTick();
    expect(document.activeElement).toBe(select);
  });

  it('leaves the focus where the member put it meanwhile', async () => {
    await mountFocused(0);
    const elsewhere = document.createElement('input');
    document.body.append(elsewhere);
    elsewhere.focus();
    await wrapper!.setProps({ loading: false });
    await nextTick();
    expect(document.activeElement).toBe(elsewhere);
  });
});
