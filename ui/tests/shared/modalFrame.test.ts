import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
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
});
