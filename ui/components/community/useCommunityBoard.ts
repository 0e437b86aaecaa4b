// The board's state and loads: the feed with its first page and further pages, the category
// row, the selected post with its comments, likes and comments. The screen's own; nothing here
// outlives it.
import { computed, reactive, toRefs, type Ref } from 'vue';
import { latestOnly } from '@/composables/latestOnly';
import { useListKeyword } from '@/composables/useListKeyword';
import { usePagedList } from '@/composables/usePagedList';
import {
  addCommunityComment,
  fetchCommunityComments,
  fetchCommunityFeed,
  fetchCommunityPostDetail,
  setCommunityLike,
  type CommunityCategory,
  type CommunityComment,
  type CommunityPost,
} from '@/api/community';

export const FEED_PAGE_SIZE = 30;

interface BoardState {
  categories: CommunityCategory[];
  selected: CommunityPost | null;
  comments: CommunityComment[];
  categoryId: string;
  search: string;
  categoriesExpanded: boolean;
  draft: string;
  detailLoading: boolean;
  sendingComment: boolean;
  /** Catalog key of the list's error; empty when none. */
  error: string;
}

export function useCommunityBoard(locale: Ref<string>, signedIn: Ref<boolean>) {
  const feed = usePagedList<CommunityPost>({
    fetchPage: async (page) => {
      const answer = await fetchCommunityFeed(feedQuery(page));
      return { items: answer.posts, hasMore: answer.hasMore };
    },
    idOf: (post) => post.id,
  });
  const state = reactive<BoardState>({
    categories: [],
    selected: null,
    comments: [],
    categoryId: '',
    search: '',
    categoriesExpanded: false,
    draft: '',
    detailLoading: false,
    sendingComment: false,
    error: '',
  });
  // Advanced by every post opened: an older post's detail and comments are void.
  const shown = latestOnly();
  // Posts with a like on its way: one at a time per post.
  const liking = new Set<string>();
  const keyword = useListKeyword(() => void loadFirstPage());

  function feedQuery(page: number) {
    return {
      locale: locale.value,
      classId: state.categoryId,
      keyword: state.search.trim(),
      page,
      limit: FEED_PAGE_SIZE,
    };
  }

  async function openPost(post: CommunityPost): Promise<void> {
    const mine = shown.begin();
    state.selected = post;
    state.detailLoading = true;
    try {
      const [detail, comments] = await Promise.all([
        fetchCommunityPostDetail(post, locale.value),
        fetchCommunityComments(post.id, locale.value),
      ]);
      if (!shown.isCurrent(mine)) return;
      state.selected = detail;
      state.comments = comments;
    } catch {
      if (shown.isCurrent(mine)) state.comments = [];
    } finally {
      if (shown.isCurrent(mine)) state.detailLoading = false;
    }
  }

  function clearSelection(): void {
    shown.invalidate();
    state.selected = null;
    state.comments = [];
    state.detailLoading = false;
  }

  async function loadFirstPage(): Promise<void> {
    state.error = '';
    try {
      const result = await feed.reload(async () => {
        const answer = await fetchCommunityFeed(feedQuery(1));
        return { items: answer.posts, hasMore: answer.hasMore, categories: answer.categories };
      });
      if (!result) return;
      // A filtered answer without categories keeps the row the member is choosing from.
      if (result.categories.length > 0 || state.categoryId === '') state.categories = result.categories;
      const first = feed.items.value[0];
      if (first) await openPost(first);
      else clearSelection();
    } catch {
      state.error = 'community.loadError';
      feed.items.value = [];
      clearSelection();
    }
  }

  /** The text as typed: the feed follows once typing pauses. */
  function typeSearch(text: string): void {
    if (text === state.search) return;
    state.search = text;
    keyword.typed();
  }

  /** The search field's search: at once. */
  function searchNow(text: string): void {
    state.search = text;
    keyword.searchNow();
  }

  function refresh(): void {
    if (feed.loading.value) return;
    keyword.cancel();
    void loadFirstPage();
  }

  function selectCategory(id: string): void {
    if (id === state.categoryId) return;
    state.categoryId = id;
    void loadFirstPage();
  }

  async function toggleLike(): Promise<void> {
    const post = state.selected;
    if (!post || !signedIn.value || liking.has(post.id)) return;
    const liked = !post.liked;
    liking.add(post.id);
    try {
      await setCommunityLike(post.id, liked);
    } catch {
      return;
    } finally {
      liking.delete(post.id);
    }
    // Only the detail pane changes, and only for the post that was liked.
    if (state.selected?.id !== post.id) return;
    const likes = Math.max(0, state.selected.likes + (liked ? 1 : -1));
    state.selected = { ...state.selected, liked, likes };
  }

  async function sendComment(): Promise<void> {
    const post = state.selected;
    const text = state.draft.trim();
    if (!post || !signedIn.value || text === '' || state.sendingComment) return;
    state.sendingComment = true;
    try {
      await addCommunityComment(post.id, text);
      state.draft = '';
      const comments = await fetchCommunityComments(post.id, locale.value);
      if (state.selected?.id === post.id) {
        state.comments = comments;
        state.selected = { ...state.selected, comments: comments.length };
      }
    } catch {
      // The draft stays so that it can be sent again.
    } finally {
      state.sendingComment = false;
    }
  }

  const canComment = computed(() => signedIn.value && state.draft.trim() !== '' && !state.sendingComment);

  return {
    ...toRefs(state),
    posts: feed.items,
    page: feed.page,
    hasMore: feed.hasMore,
    loading: feed.loading,
    loadingMore: feed.loadingMore,
    canComment,
    loadFirstPage,
    loadMore: feed.loadMore,
    openPost,
    typeSearch,
    searchNow,
    refresh,
    selectCategory,
    toggleLike,
    sendComment,
    cancelSearchTimer: keyword.cancel,
  };
}
