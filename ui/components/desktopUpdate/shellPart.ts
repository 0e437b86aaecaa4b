// The update button, below publishing's, inside the host only.
import type { AreaShellPart } from '@/components/shell/shellParts';
import { desktopUpdateState } from '@/host/desktopUpdate';
import UpdateButton from './UpdateButton.vue';

export default {
  order: 20,
  sidebar: { component: UpdateButton, shown: () => desktopUpdateState.enabled },
} satisfies AreaShellPart;
