import { afterEach, describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { defineComponent, ref } from 'vue';
import { onTablistKeydown } from '@/composables/tablistKeys';

/** Three tabs (one may be disabled); `clicks` lists the tabs chosen, in order. */
const Tabs = defineComponent({
  setup() {
    const active = ref('a');
    const clicks = ref<string[]>([]);
    const choose = (tab: string) => {
      active.value = tab;
      clicks.value.push(tab);
    };
    return { active, clicks, choose, onTablistKeydown, tabs: ['a', 'b', 'c'] };
  },
  template: `<div role="tablist" @keydown="onTablistKeydown">
    <button v-for="tab in tabs" :key="tab" :class="tab" type="button" role="tab"
      :aria-selected="active === tab" :disabled="tab === disabledTab" @click="choose(tab)">{{ tab }}</button>
  </div>`,
  props: { disabledTab: { type: String, default: '' } },
});

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

describe('the arrow keys of a tab row', () => {
  it.each([
    { keys: ['ArrowRight'], focused: 'b', clicks: ['b'] },
    { keys: ['ArrowRight', 'ArrowRight', 'ArrowRight'], focused: 'a', clicks: ['b', 'c', 'a'] },
    { keys: ['ArrowLeft'], focused: 'c', clicks: ['c'] },
    { keys: ['End', 'Home'], focused: 'a', clicks: ['c', 'a'] },
    // The chosen tab is not chosen again, and other keys are left alone.
    { keys: ['Home', 'ArrowDown', 'x'], focused: 'a', clicks: [] },
    { keys: ['ArrowRight'], disabled: 'b', focused: 'c', clicks: ['c'] },
  ])('$keys from the first tab focus $focused', async ({ keys, disabled, focused, clicks }) => {
    wrapper = mount(Tabs, { props: { disabledTab: disabled ?? '' }, attachTo: document.body });
    for (const key of keys) {
      const target =
        document.activeElement?.getAttribute('role') === 'tab' ? document.activeElement : wrapper.find('.a').element;
      target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      await wrapper.vm.$nextTick();
    }
    if (keys.some((key) => key !== 'x' && key !== 'ArrowDown'))
      expect(document.activeElement?.textContent).toBe(focused);
    expect((wrapper.vm as unknown as { clicks: string[] }).clicks).toEqual(clicks);
    expect(wrapper.find('[aria-selected="true"]').text()).toBe(clicks.at(-1) ?? 'a');
  });
});
