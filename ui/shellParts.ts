// The areas' parts of the shell, in the order they are shown. An area that brings a sidebar
// button, a dialog over the screens or a count on its navigation entry adds it here.
import UpdateButton from './components/desktopUpdate/UpdateButton.vue';
import PublishButton from './components/publish/PublishButton.vue';
import PublishOverlay from './components/publish/PublishOverlay.vue';
import type { ShellParts } from './components/shell/shellParts';
import { useUnreadBadge } from './components/chat/useUnreadBadge';
import { desktopUpdateState } from './host/desktopUpdate';

export const shellParts: ShellParts = {
  sidebar: [{ component: PublishButton }, { component: UpdateButton, shown: () => desktopUpdateState.enabled }],
  overlays: [PublishOverlay],
  navBadges: { messages: useUnreadBadge },
};
