// The message centre's and the chat's service methods (member_message_center, member_chat) and
// the display records they yield.
import { apiGet, apiPostForm, apiPostJson } from '@/api/ServiceClient';
import {
  asNumber,
  asServiceRecord,
  cleanServerText,
  firstOf,
  firstText,
  recordList,
  textOf,
  type ServiceRecord,
} from '@/api/serviceValues';
import { textForLocale } from '@/i18n/displayText';

/** The notification categories, in the order the screen lists them. */
export const MESSAGE_CATEGORIES = ['system', 'interaction', 'activity', 'mall', 'community'] as const;
export type MessageCategory = (typeof MESSAGE_CATEGORIES)[number];

export const MESSAGE_PAGE_SIZE = 30;
export const CONVERSATION_LIMIT = 60;
/** A first pull asks for more history than the pulls that follow it. */
export const FIRST_PULL_LIMIT = 160;
export const NEXT_PULL_LIMIT = 100;
export const TRADE_SALE_SCENE = 'personal_used';
export const CHAT_MESSAGE_NOT_SENT = 'CHAT_MESSAGE_NOT_SENT';

export interface MessageCategorySummary {
  key: MessageCategory;
  count: number;
  preview: string;
  displayTime: string;
}

/** One row of a category list, or one chat conversation. */
export interface MessageEntry {
  id: string;
  title: string;
  preview: string;
  displayTime: string;
  unread: boolean;
  unreadCount: number;
  image: string;
  avatar: string;
  /** The other member of a conversation. */
  memberId: string;
  conversationKey: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
  itemTitle: string;
  itemImage: string;
  itemStatus: string;
}

export interface ChatMessage {
  id: string;
  content: string;
  fromName: string;
  avatar: string;
  isSelf: boolean;
  sentAt: string;
  /** Unix seconds. */
  timestamp: number;
  messageType: string;
  mediaUrl: string;
}

export interface MessageItemsPage {
  entries: MessageEntry[];
  hasMore: boolean;
}

export interface ChatPull {
  messages: ChatMessage[];
  lastId: number;
}

export interface SentChatMessage {
  id: number;
  conversationKey: string;
}

export interface PreparedTradeChat {
  memberId: string;
  memberName: string;
  avatar: string;
  conversationKey: string;
  itemId: string;
  itemCommonId: string;
  saleScene: string;
}

/**
 * How an entry's title and preview are read: category rows in the member's language, chat
 * conversations only cleaned, so that a Korean name stays in the Chinese UI.
 */
export type EntryTextForm = 'filtered' | 'cleaned';

export function messageCategorySummaries(value: unknown, locale: string): MessageCategorySummary[] {
  const categories = asServiceRecord(asServiceRecord(value).categories);
  return MESSAGE_CATEGORIES.map((key) => {
    const record = asServiceRecord(categories[key]);
    return {
      key,
      count: asNumber(record.count),
      preview: textForLocale(record.preview, locale),
      displayTime: textForLocale(record.display_time, locale),
    };
  });
}

export function messageEntryFromRecord(value: unknown, locale: string, form: EntryTextForm): MessageEntry {
  const record = asServiceRecord(value);
  const item = asServiceRecord(record.item);
  const entryText = (text: unknown) => (form === 'cleaned' ? cleanServerText(text) : textForLocale(text, locale));
  return {
    id: firstText(record, 'id', 'conversation_key'),
    title: entryText(firstOf(record, 'title', 'member_name')),
    preview: entryText(firstOf(record, 'preview', 'note', 'last_message')),
    displayTime: textForLocale(record.display_time, locale),
    unread: Boolean(record.unread),
    unreadCount: asNumber(record.unread_count),
    image: firstText(record, 'image', 'cover'),
    avatar: textOf(record.avatar),
    memberId: textOf(record.member_id),
    conversationKey: firstText(record, 'conversation_key', 'support_conversation_key'),
    itemId: firstText(item, 'items_id', 'itemsId'),
    itemCommonId: firstText(item, 'items_commonid', 'itemsCommonId'),
    saleScene: firstText(item, 'sale_scene', 'saleScene'),
    itemTitle: textForLocale(firstOf(item, 'title', 'items_name'), locale),
    itemImage: firstText(item, 'cover', 'image') || firstText(record, 'image'),
    itemStatus: firstText(item, 'status', 'trade_status'),
  };
}

/** The entries of a list answer, without those that have neither a title nor a preview. */
function messageEntries(value: unknown, locale: string, form: EntryTextForm): MessageEntry[] {
  return recordList(value)
    .map((record) => messageEntryFromRecord(record, locale, form))
    .filter((entry) => entry.title !== '' || entry.preview !== '');
}

export function chatMessageFromRecord(value: unknown, locale: string): ChatMessage {
  const record = asServiceRecord(value);
  const media = asServiceRecord(record.media);
  return {
    id: firstText(record, 'm_id', 'id'),
    content: cleanServerText(firstOf(record, 'message', 't_msg')),
    fromName: cleanServerText(record.from_name),
    avatar: textOf(record.from_avatar),
    isSelf: asNumber(record.is_self) === 1,
    sentAt: textForLocale(record.time_text, locale),
    timestamp: asNumber(record.add_time),
    messageType: textOf(record.message_type),
    mediaUrl: firstText(media, 'url', 'raw_url'),
  };
}

/** The parameters that name a conversation in every chat call about it. */
export function conversationParams(conversation: MessageEntry): ServiceRecord {
  const params: ServiceRecord = { peer_member_id: asNumber(conversation.memberId) };
  if (conversation.conversationKey !== '') params.conversation_key = conversation.conversationKey;
  if (conversation.itemId !== '') params.items_id = asNumber(conversation.itemId);
  if (conversation.itemCommonId !== '') params.items_commonid = asNumber(conversation.itemCommonId);
  if (conversation.saleScene !== '') params.sale_scene = conversation.saleScene;
  return params;
}

export async function fetchMessageSummary(locale: string): Promise<MessageCategorySummary[]> {
  return messageCategorySummaries(await apiGet('member_message_center', 'summary'), locale);
}

export async function fetchMessageItems(
  category: MessageCategory,
  locale: string,
  page = 1,
  pageSize = MESSAGE_PAGE_SIZE,
): Promise<MessageItemsPage> {
  const data = asServiceRecord(
    await apiGet('member_message_center', 'items', { type: category, page, page_size: pageSize }),
  );
  const entries = messageEntries(data.items, locale, 'filtered');
  // The service's own has-more flag is not trusted: a full page after dropping means more.
  return { entries, hasMore: entries.length >= pageSize };
}

export async function fetchChatConversations(locale: string): Promise<MessageEntry[]> {
  const data = asServiceRecord(
    await apiGet('member_message_center', 'chat_conversations', { limit: CONVERSATION_LIMIT }),
  );
  return messageEntries(data.items, locale, 'cleaned');
}

export async function prepareTradeChat(
  itemId: string,
  itemCommonId: string,
  saleScene = TRADE_SALE_SCENE,
): Promise<PreparedTradeChat> {
  const scene = saleScene || TRADE_SALE_SCENE;
  const data = asServiceRecord(
    await apiPostJson('member_chat', 'prepare_trade_chat', {
      items_id: asNumber(itemId),
      items_commonid: itemCommonId === '' ? 0 : asNumber(itemCommonId),
      sale_scene: scene,
    }),
  );
  return {
    memberId: textOf(data.seller_member_id),
    memberName: cleanServerText(data.seller_member_name),
    avatar: textOf(data.seller_avatar),
    conversationKey: firstText(data, 'conversation_key', 'support_conversation_key'),
    itemId: firstText(data, 'items_id') || itemId,
    itemCommonId: firstText(data, 'items_commonid') || itemCommonId,
    saleScene: scene,
  };
}

export async function pullChatMessages(conversation: MessageEntry, locale: string, sinceId = 0): Promise<ChatPull> {
  const data = asServiceRecord(
    await apiPostJson('member_chat', 'pull_support_messages', {
      ...conversationParams(conversation),
      since_m_id: sinceId,
      limit: sinceId > 0 ? NEXT_PULL_LIMIT : FIRST_PULL_LIMIT,
    }),
  );
  return {
    messages: recordList(data.messages).map((record) => chatMessageFromRecord(record, locale)),
    lastId: asNumber(data.last_m_id),
  };
}

/** Sends one message; an answer that does not confirm it with a message id is a failure. */
export async function sendChatMessage(conversation: MessageEntry, text: string): Promise<SentChatMessage> {
  const data = asServiceRecord(
    await apiPostJson('member_chat', 'send_support_message', { ...conversationParams(conversation), message: text }),
  );
  const id = asNumber(data.m_id);
  if (asNumber(data.sent) !== 1 || id < 1) throw new Error(CHAT_MESSAGE_NOT_SENT);
  return { id, conversationKey: textOf(data.conversation_key) };
}

/** Tells the service which conversation the member is looking at; the answer says nothing. */
export async function setConversationActive(conversation: MessageEntry, active: boolean): Promise<void> {
  await apiPostJson('member_chat', 'active_conversation', {
    ...conversationParams(conversation),
    active: active ? 1 : 0,
  });
}

export async function markMessagesRead(category: MessageCategory): Promise<void> {
  await apiPostForm('member_message_center', 'mark_read', { type: category });
}
