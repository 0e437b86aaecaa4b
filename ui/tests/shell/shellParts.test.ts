import { describe, expect, it } from 'vitest';
import { defineComponent, ref } from 'vue';
import { assembleShellParts } from '@/components/shell/shellParts';
import { shellParts } from '@/shellParts';
import PublishButton from '@/components/publish/PublishButton.vue';
import PublishOverlay from '@/components/publish/PublishOverlay.vue';
import UpdateButton from '@/components/desktopUpdate/UpdateButton.vue';
import { useUnreadBadge } from '@/components/chat/useUnreadBadge';

const part = (name: string) => defineComponent({ name, render: () => null });

describe('shell parts', () => {
  it('orders the areas parts by their order, whatever order their files come in', () => {
    const [a, b, c] = [part('A'), part('B'), part('C')];
    const count = () => ref(1);
    const parts = assembleShellParts([
      { order: 30, sidebar: { component: c }, navCount: { entry: 'messages', count } },
      { order: 10, sidebar: { component: a }, overlay: b },
      { order: 20, overlay: c },
    ]);
    expect(parts.sidebar.map((entry) => entry.component)).toEqual([a, c]);
    expect(parts.overlays).toEqual([b, c]);
    expect(parts.navBadges).toEqual({ messages: count });
  });

  it('picks up every area file: publishing, then the update button, and the messages count', () => {
    expect(shellParts.sidebar.map((entry) => entry.component)).toEqual([PublishButton, UpdateButton]);
    expect(shellParts.overlays).toEqual([PublishOverlay]);
    expect(shellParts.navBadges.messages).toBe(useUnreadBadge);
  });
});
