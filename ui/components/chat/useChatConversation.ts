// The open chat: its messages, pulled in full when it opens and then polled 3.5 s after the end
// of each pull; the draft and its sending; the service told which conversation is on screen.
// Only the open conversation is polled, and an answer is applied only while the conversation it
// was asked for is still the open one. The screen's own; nothing here outlives it.
import { computed, nextTick, reactive, toRefs, type Ref } from 'vue';
import {
  pullChatMessages,
  sendChatMessage,
  setConversationActive,
  type ChatMessage,
  type MessageEntry,
} from '@/api/chat';
import { intlTagFor } from '@/i18n/locales';

export const CHAT_POLL_DELAY_MS = 3500;
export const DRAFT_MAX_LENGTH = 2000;
/** Item states in which the seller no longer takes messages about the item. */
const CLOSED_ITEM_STATES = new Set(['completed', 'sold']);

export interface ChatSender {
  displayName: string;
  avatar: string;
}

export interface ChatConversationDeps {
  locale: Ref<string>;
  /** Whether anybody is signed in: the service is told nothing once nobody is. */
  signedIn: Ref<boolean>;
  /** The signed-in member, for the local copy of a sent message. */
  sender: () => ChatSender;
  /** Scrolls the message list to its end; called once the view has updated. */
  scrollToEnd?: () => void;
  /** Runs after a message has been sent (the conversation list follows it). */
  afterSend?: () => Promise<void>;
}

interface ChatState {
  conversation: MessageEntry | null;
  messages: ChatMessage[];
  draft: string;
  /** Catalog key of the chat pane's error; empty when none. */
  chatError: string;
  chatLoading: boolean;
  sending: boolean;
  /** The highest message id seen in this conversation; 0 before any. */
  lastId: number;
}

function localTime(locale: string): string {
  return new Date().toLocaleTimeString(intlTagFor(locale), { hour: '2-digit', minute: '2-digit' });
}

/**
 * The shown messages with those of an incremental pull that are not shown yet. An answer asked
 * from id 0 holds the whole conversation: it goes first, and the shown messages it lacks (local
 * copies of sends) follow it.
 */
function merged(shown: ChatMessage[], pulled: ChatMessage[], whole: boolean): ChatMessage[] {
  const ids = new Set<string>();
  const unseen = (message: ChatMessage) => !ids.has(message.id) && Boolean(ids.add(message.id));
  return whole ? [...pulled, ...shown].filter(unseen) : [...shown, ...pulled].filter(unseen);
}

export function useChatConversation({ locale, signedIn, sender, scrollToEnd, afterSend }: ChatConversationDeps) {
  const state = reactive<ChatState>({
    conversation: null,
    messages: [],
    draft: '',
    chatError: '',
    chatLoading: false,
    sending: false,
    lastId: 0,
  });
  let pollTimer: ReturnType<typeof setTimeout> | null = null;
  // Advanced whenever a conversation opens or closes: answers asked for an earlier one are void,
  // even when the same conversation has been opened again since.
  let openings = 0;
  // Advanced whenever an incremental pull moves the last id on.
  let advances = 0;

  const chatClosed = computed(() => CLOSED_ITEM_STATES.has(state.conversation?.itemStatus ?? ''));

  function cancelPoll(): void {
    if (pollTimer !== null) clearTimeout(pollTimer);
    pollTimer = null;
  }

  function schedulePoll(): void {
    cancelPoll();
    pollTimer = setTimeout(() => {
      pollTimer = null;
      void pull(false);
    }, CHAT_POLL_DELAY_MS);
  }

  function scrollLater(): void {
    if (scrollToEnd) void nextTick(scrollToEnd);
  }

  function tellActive(conversation: MessageEntry, active: boolean): void {
    if (!signedIn.value) return;
    setConversationActive(conversation, active).catch(() => undefined);
  }

  /** Pulls the open conversation's messages: all of them (full) or those after the last id. */
  async function pull(full: boolean): Promise<void> {
    const conversation = state.conversation;
    if (!conversation) return;
    const opening = openings;
    const stillOpen = () => opening === openings;
    const since = full ? 0 : state.lastId;
    const advancesBefore = advances;
    try {
      const answer = await pullChatMessages(conversation, locale.value, since);
      if (!stillOpen()) return;
      if (full) {
        // A full pull asked before an incremental pull moved the last id on (a send during the
        // first pull) would take away what that pull brought, and no later pull asks for it again.
        if (advances === advancesBefore) state.messages = answer.messages;
      } else {
        state.messages = merged(state.messages, answer.messages, since === 0);
        if (answer.lastId > state.lastId) advances += 1;
      }
      state.lastId = Math.max(state.lastId, answer.lastId);
      state.chatError = '';
      if (full || answer.messages.length > 0) scrollLater();
    } catch {
      if (!stillOpen()) return;
      state.chatError = 'messages.chatLoadError';
    }
    state.chatLoading = false;
    schedulePoll();
  }

  /** Opens a conversation (a listed one, or one built for a hand-off) and pulls it in full. */
  async function open(conversation: MessageEntry): Promise<void> {
    const previous = state.conversation;
    if (previous && previous.id !== conversation.id) tellActive(previous, false);
    cancelPoll();
    openings += 1;
    // A copy: the conversation key a first send brings is kept here, not in the list's entry.
    state.conversation = { ...conversation };
    state.messages = [];
    state.lastId = 0;
    state.chatError = '';
    state.chatLoading = true;
    tellActive(state.conversation, true);
    await pull(true);
  }

  /** Closes the open conversation, if any: no more polling, the service told. */
  function close(): void {
    cancelPoll();
    const conversation = state.conversation;
    if (!conversation) return;
    openings += 1;
    state.conversation = null;
    state.messages = [];
    state.chatLoading = false;
    tellActive(conversation, false);
  }

  function localCopy(id: number, content: string): ChatMessage {
    const member = sender();
    return {
      id: String(id),
      content,
      fromName: member.displayName,
      avatar: member.avatar,
      isSelf: true,
      sentAt: localTime(locale.value),
      timestamp: Math.floor(Date.now() / 1000),
      messageType: '',
      mediaUrl: '',
    };
  }

  async function send(): Promise<void> {
    const conversation = state.conversation;
    const text = state.draft.trim();
    if (!conversation || text === '' || state.sending) return;
    const opening = openings;
    state.sending = true;
    state.chatError = '';
    try {
      let sent;
      try {
        sent = await sendChatMessage(conversation, text);
      } catch {
        if (opening === openings) state.chatError = 'messages.sendError';
        return;
      }
      state.draft = '';
      // What the answer says belongs to the conversation it was sent in, if that is still open.
      if (opening === openings) {
        if (sent.conversationKey !== '' && conversation.conversationKey === '') {
          conversation.conversationKey = sent.conversationKey;
        }
        if (!state.messages.some((message) => message.id === String(sent.id))) {
          state.messages = [...state.messages, localCopy(sent.id, text)];
          scrollLater();
        }
      }
      await pull(false);
      await afterSend?.();
    } finally {
      state.sending = false;
    }
  }

  /** The draft as typed, cut to the length the field allows. */
  function setDraft(text: string): void {
    state.draft = text.slice(0, DRAFT_MAX_LENGTH);
  }

  return { ...toRefs(state), chatClosed, open, close, pull, send, setDraft };
}

export type ChatConversation = ReturnType<typeof useChatConversation>;
