// The unread count on the messages entry.
import type { AreaShellPart } from '@/components/shell/shellParts';
import { useUnreadBadge } from './useUnreadBadge';

export default {
  order: 30,
  navCount: { entry: 'messages', count: useUnreadBadge },
} satisfies AreaShellPart;
