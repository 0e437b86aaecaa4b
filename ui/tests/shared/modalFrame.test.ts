import { describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { defineComponent, nextTick, ref } from 'vue';
import ModalFrame from '@/components/shared/ModalFrame.vue';
import { createAppI18n } from '@/i18n';

function mountFrame(props: Record<string, unknown> = {}) {
  return mount(ModalFrame, {
    props: { title: '发布', subtitle: '填写信息', dialogClass: 'edit-post-dialog', ...props },
    slots: { default: '<input class="inside" />' },
    global: { plugins: [createAppI18n('zh-Hans')] },
  });
}

describe('the modal frame', () => {
  it.each([
    { mode: 'press', steps: ['backdrop-down'], closes: true },
    { mode: 'press', steps: ['inside-down', 'backdrop-click'], closes: false },
    { mode: 'click', steps: ['backdrop-down'], closes: false },
    { mode: 'click', steps: ['backdrop-down', 'backdrop-click'], closes: true },
    // A press that starts inside the box and ends on the backdrop (a text selection) never closes.
    { mode: 'click', steps: ['inside-down', 'backdrop-click'], closes: false },
    { mode: 'press', steps: ['escape'], closes: false },
  ])('$mode mode: $steps closes: $closes', async ({ mode, steps, closes }) => {
    const frame = mountFrame({ backdropCloses: mode });
    for (const step of steps) {
      if (step === 'backdrop-down') await frame.find('.modal-backdrop').trigger('mousedown');
      if (step === 'inside-down') await frame.find('.inside').trigger('mousedown');
      if (step === 'backdrop-click') await frame.find('.modal-backdrop').trigger('click');
      if (step === 'escape') await frame.find('.inside').trigger('keydown', { key: 'Escape' });
    }
    expect(frame.emitted('close')?.length ?? 0).toBe(closes ? 1 : 0);
  });

  it('has the dialog role, its own class, and a close button that a running action disables', async () => {
    const frame = mountFrame();
    const dialog = frame.find('[role="dialog"]');
    expect(dialog.classes()).toEqual(['publish-dialog', 'edit-post-dialog']);
    expect(frame.find('h2').text()).toBe('发布');
    const close = frame.find('button[aria-label="关闭"]');
    await close.trigger('click');
    expect(frame.emitted('close')).toHaveLength(1);
    await frame.setProps({ closeDisabled: true });
    expect(close.attributes('disabled')).toBeDefined();
    await frame.find('.modal-backdrop').trigger('mousedown');
    expect(frame.emitted('close')).toHaveLength(1);
  });

  it('takes the focus to its first field, keeps Tab inside, and gives the focus back to its opener', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const frame = mount(ModalFrame, {
      props: { title: '发布' },
      slots: { default: '<input class="first" /><button type="button" class="last">OK</button>' },
      global: { plugins: [createAppI18n('zh-Hans')] },
      attachTo: document.body,
    });
    await nextTick();
    const close = frame.find('button[aria-label="关闭"]').element as HTMLElement;
    const first = frame.find('.first').element as HTMLElement;
    const last = frame.find('.last').element as HTMLElement;
    expect(document.activeElement).toBe(first);
    const tab = (shiftKey: boolean) => {
      const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
      document.activeElement?.dispatchEvent(event);
      return event.defaultPrevented;
    };
    // Within the box the browser moves the focus itself; at its ends the frame wraps it.
    last.focus();
    expect(tab(false)).toBe(true);
    expect(document.activeElement).toBe(close);
    expect(tab(true)).toBe(true);
    expect(document.activeElement).toBe(last);
    first.focus();
    expect(tab(false)).toBe(false);
    // Focus lost to the page (a control that vanished) comes back into the box.
    (document.activeElement as HTMLElement).blur();
    expect(tab(false)).toBe(true);
    expect(document.activeElement).toBe(close);
    frame.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it('keeps the focus on the box when the focused control goes with a change of its content', async () => {
    const step = ref<'form' | 'result'>('form');
    const Host = defineComponent({
      components: { ModalFrame },
      setup: () => ({ step }),
      template: `<ModalFrame title="结算">
        <button v-if="step === 'form'" type="button" class="place">下单</button>
        <p v-else class="result">已下单</p>
      </ModalFrame>`,
    });
    const host = mount(Host, { global: { plugins: [createAppI18n('zh-Hans')] }, attachTo: document.body });
    await nextTick();
    expect(document.activeElement).toBe(host.find('.place').element);
    step.value = 'result';
    await flushPromises();
    expect(document.activeElement).toBe(host.find('[role="dialog"]').element);
    host.unmount();
  });
});
