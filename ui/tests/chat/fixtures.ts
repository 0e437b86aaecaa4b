// Records shared by the chat tests.
import type { MessageEntry } from '@/api/chat';

/** A conversation entry as the screen holds it: with member 42, nothing else set. */
export function conversationEntry(extra: Partial<MessageEntry> = {}): MessageEntry {
  return {
    id: 'c1',
    title: '김철수',
    preview: '',
    displayTime: '',
    unread: false,
    unreadCount: 0,
    image: '',
    avatar: '',
    memberId: '42',
    conversationKey: '',
    itemId: '',
    itemCommonId: '',
    saleScene: '',
    itemTitle: '',
    itemImage: '',
    itemStatus: '',
    ...extra,
  };
}
