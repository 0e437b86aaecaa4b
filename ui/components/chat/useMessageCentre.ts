// The message centre's lists: the five category summaries, the chat conversations and the
// entries of the current category with their paging; the full load with the chat hand-off, and
// the choice of a category. The open chat itself is useChatConversation's.
import { computed, reactive, toRefs, type Ref } from 'vue';
import {
  fetchChatConversations,
  fetchMessageItems,
  fetchMessageSummary,
  markMessagesRead,
  MESSAGE_CATEGORIES,
  type MessageCategory,
  type MessageCategorySummary,
  type MessageEntry,
} from '@/api/chat';
import { latestOnly } from '@/composables/latestOnly';
import type { ChatConversation } from './useChatConversation';
import { conversationForHandoff, takeChatHandoff } from './chatHandoff';

export const FIRST_CATEGORY: MessageCategory = 'interaction';

export interface MessageCentreDeps {
  locale: Ref<string>;
  signedIn: Ref<boolean>;
  chat: ChatConversation;
  /** The title of a handed-over conversation that has no name. */
  untitled: () => string;
}

interface CentreState {
  summaries: MessageCategorySummary[];
  conversations: MessageEntry[];
  entries: MessageEntry[];
  category: MessageCategory;
  loading: boolean;
  loadingMore: boolean;
  /** Catalog key of the lists' error; empty when none. */
  listError: string;
  page: number;
  hasMore: boolean;
}

function emptySummaries(): MessageCategorySummary[] {
  return MESSAGE_CATEGORIES.map((key) => ({ key, count: 0, preview: '', displayTime: '' }));
}

export function useMessageCentre({ locale, signedIn, chat, untitled }: MessageCentreDeps) {
  const state = reactive<CentreState>({
    summaries: emptySummaries(),
    conversations: [],
    entries: [],
    category: FIRST_CATEGORY,
    loading: false,
    loadingMore: false,
    listError: '',
    page: 1,
    hasMore: false,
  });

  // Advanced by every full load: the answers of an older one (another member, another
  // language) are dropped, and so is the hand-off it would have opened.
  const loads = latestOnly();

  const totalUnread = computed(() => state.summaries.reduce((sum, summary) => sum + summary.count, 0));

  /** A page of a category, shown only while that category is still the one on screen. */
  function showFirstPage(category: MessageCategory, entries: MessageEntry[], hasMore: boolean): void {
    if (state.category !== category) return;
    state.entries = entries;
    state.page = 1;
    state.hasMore = hasMore;
  }

  async function openHandedOffChat(): Promise<void> {
    const handoff = takeChatHandoff();
    if (!handoff) return;
    await chat.open(await conversationForHandoff(handoff, state.conversations, untitled()));
  }

  /** Summaries, conversations and the current category's first page together, then the hand-off. */
  async function fullLoad(): Promise<void> {
    const mine = loads.begin();
    if (!signedIn.value) {
      state.loading = false;
      return;
    }
    const category = state.category;
    state.loading = true;
    state.listError = '';
    try {
      const [summaries, conversations, firstPage] = await Promise.all([
        fetchMessageSummary(locale.value),
        fetchChatConversations(locale.value),
        fetchMessageItems(category, locale.value, 1),
      ]);
      if (!loads.isCurrent(mine)) return;
      state.summaries = summaries;
      state.conversations = conversations;
      showFirstPage(category, firstPage.entries, firstPage.hasMore);
      await openHandedOffChat();
    } catch {
      if (loads.isCurrent(mine)) state.listError = 'messages.loadError';
    } finally {
      if (loads.isCurrent(mine)) state.loading = false;
    }
  }

  /** A category button: the chat closes, the category's first page shows and is marked read. */
  async function chooseCategory(category: MessageCategory): Promise<void> {
    chat.close();
    state.category = category;
    if (!signedIn.value) return;
    state.loading = true;
    try {
      const firstPage = await fetchMessageItems(category, locale.value, 1);
      showFirstPage(category, firstPage.entries, firstPage.hasMore);
      await markMessagesRead(category);
      state.summaries = await fetchMessageSummary(locale.value);
    } catch {
      // What is shown stays.
    } finally {
      state.loading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.loading || state.loadingMore || !state.hasMore) return;
    const category = state.category;
    const next = state.page + 1;
    state.loadingMore = true;
    try {
      const more = await fetchMessageItems(category, locale.value, next);
      if (state.category !== category) return;
      const listed = new Set(state.entries.map((entry) => entry.id));
      const fresh = more.entries.filter((entry) => !listed.has(entry.id) && listed.add(entry.id));
      state.entries = [...state.entries, ...fresh];
      state.page = next;
      state.hasMore = more.hasMore;
    } catch {
      // Nothing shown; the same page is asked for again next time.
    } finally {
      state.loadingMore = false;
    }
  }

  /** After a message is sent: the conversation list with its new preview; a failure keeps it. */
  async function refreshConversations(): Promise<void> {
    try {
      state.conversations = await fetchChatConversations(locale.value);
    } catch {
      // The list on show stays.
    }
  }

  return { ...toRefs(state), totalUnread, fullLoad, chooseCategory, loadMore, refreshConversations };
}
