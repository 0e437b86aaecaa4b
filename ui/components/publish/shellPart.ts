// Publishing's place in the shell: its button at the top of the sidebar's parts, and the dialog.
import type { AreaShellPart } from '@/components/shell/shellParts';
import PublishButton from './PublishButton.vue';
import PublishOverlay from './PublishOverlay.vue';

export default {
  order: 10,
  sidebar: { component: PublishButton },
  overlay: PublishOverlay,
} satisfies AreaShellPart;
