// The chat another screen asks the message centre to open (the market's "chat with the seller"),
// left as JSON in session storage. It is taken once, after a successful full load, and turned
// into the conversation to open: one already listed, or a new one for that member and item.
import { prepareTradeChat, TRADE_SALE_SCENE, type MessageEntry, type PreparedTradeChat } from '@/api/chat';
import { asServiceRecord, textOf } from '@/api/serviceValues';
import { takeHandOff } from '@/composables/handOff';
import { CHAT_TARGET_HANDOFF_KEY } from '@/constants/storageKeys';

export interface ChatHandoff {
  memberId: string;
  title: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
  itemStatus: string;
}

function parsedJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Reads and removes the hand-off; an unusable one (no text, not JSON, no member) is nothing. */
export function takeChatHandoff(): ChatHandoff | null {
  const text = takeHandOff(CHAT_TARGET_HANDOFF_KEY);
  if (text === null) return null;
  const record = asServiceRecord(parsedJson(text));
  const memberId = textOf(record.memberId);
  if (memberId === '') return null;
  return {
    memberId,
    title: textOf(record.title),
    itemId: textOf(record.itemId),
    itemCommonId: textOf(record.itemCommonId),
    saleScene: textOf(record.saleScene),
    itemStatus: textOf(record.itemStatus),
  };
}

async function preparedChat(handoff: ChatHandoff): Promise<PreparedTradeChat | null> {
  if (handoff.itemId === '') return null;
  try {
    return await prepareTradeChat(handoff.itemId, handoff.itemCommonId, handoff.saleScene || TRADE_SALE_SCENE);
  } catch {
    // The stored values stand in for what the service would have said.
    return null;
  }
}

/**
 * The conversation the hand-off asks for: the first listed one with that member (and that item,
 * when one is named), else a new entry from the service's preparation or the stored values.
 * `untitled` names a conversation for which neither gives a title.
 */
export async function conversationForHandoff(
  handoff: ChatHandoff,
  conversations: readonly MessageEntry[],
  untitled: string,
): Promise<MessageEntry> {
  const listed = conversations.find(
    (conversation) =>
      conversation.memberId === handoff.memberId && (handoff.itemId === '' || conversation.itemId === handoff.itemId),
  );
  if (listed) return listed;
  const prepared = await preparedChat(handoff);
  const memberId = prepared?.memberId || handoff.memberId;
  return {
    id: prepared?.conversationKey || `member-${memberId}-${handoff.itemId}`,
    title: prepared?.memberName || handoff.title || untitled,
    preview: '',
    displayTime: '',
    unread: false,
    unreadCount: 0,
    image: '',
    avatar: prepared?.avatar ?? '',
    memberId,
    conversationKey: prepared?.conversationKey ?? '',
    itemId: prepared?.itemId || handoff.itemId,
    itemCommonId: prepared?.itemCommonId || handoff.itemCommonId,
    saleScene: prepared?.saleScene || handoff.saleScene || TRADE_SALE_SCENE,
    itemTitle: handoff.title,
    itemImage: '',
    itemStatus: handoff.itemStatus,
  };
}
