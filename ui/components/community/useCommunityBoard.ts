// The board's state and loads: the feed with its first page and further pages, the category
// row, the selected post with its comments, likes and comments. The screen's own; nothing here
// outlives it.
import { computed, reactive, toRefs, type Ref } from 'vue';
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
export const SEARCH_DEBOUNCE_MS = 450;

interface BoardState {
  posts: CommunityPost[];
  categories: CommunityCategory[];
  selected: CommunityPost | null;
  comments: CommunityComment[];
  categoryId: string;
  search: string;
  categoriesExpanded: boolean;
  draft: string;
  loading: boolean;
  loadingMore: boolean;
  detailLoading: boolean;
  sendingComment: boolean;
  /** Catalog key of the list's error; empty when none. */
  error: string;
  page: number;
  hasMore: boolean;
}

export function useCommunityBoard(locale: Ref<string>, signedIn: Ref<boolean>) {
  const state = reactive<BoardState>({
    posts: [],
    categories: [],
    selected: null,
    comments: [],
    categoryId: '',
    search: '',
    categoriesExpanded: false,
    draft: '',
    loading: false,
    loadingMore: false,
    detailLoading: false,
    sendingComment: false,
    error: '',
    page: 1,
    hasMore: false,
  });
  let searchTimer: ReturnType<typeof setTimeout> | null = null;

  function cancelSearchTimer(): void {
    if (searchTimer !== null) clearTimeout(searchTimer);
    searchTimer = null;
  }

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
    state.selected = post;
    state.detailLoading = true;
    try {
      const [detail, comments] = await Promise.all([
        fetchCommunityPostDetail(post, locale.value),
        fetchCommunityComments(post.id, locale.value),
      ]);
      state.selected = detail;
      state.comments = comments;
    } catch {
      state.comments = [];
    } finally {
      state.detailLoading = false;
    }
  }

  async function loadFirstPage(): Promise<void> {
    state.loading = true;
    state.error = '';
    try {
      const result = await fetchCommunityFeed(feedQuery(1));
      state.page = 1;
      state.hasMore = result.hasMore;
      state.posts = result.posts;
      // A filtered answer without categories keeps the row the member is choosing from.
      if (result.categories.length > 0 || state.categoryId === '') state.categories = result.categories;
      if (result.posts.length > 0) {
        await openPost(result.posts[0]);
      } else {
        state.selected = null;
        state.comments = [];
      }
    } catch {
      state.error = 'community.loadError';
      state.posts = [];
      state.selected = null;
      state.comments = [];
    } finally {
      state.loading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.loading || state.loadingMore || !state.hasMore) return;
    state.loadingMore = true;
    const next = state.page + 1;
    try {
      const result = await fetchCommunityFeed(feedQuery(next));
      const listed = new Set(state.posts.map((post) => post.id));
      const fresh = result.posts.filter((post) => !listed.has(post.id) && listed.add(post.id));
      state.posts = [...state.posts, ...fresh];
      state.page = next;
      state.hasMore = result.hasMore;
    } catch {
      // Nothing shown; the next scroll asks for the same page again.
    } finally {
      state.loadingMore = false;
    }
  }

  /** The text as typed: the feed follows once typing pauses. */
  function typeSearch(text: string): void {
    if (text === state.search) return;
    state.search = text;
    cancelSearchTimer();
    searchTimer = setTimeout(() => {
      searchTimer = null;
      void loadFirstPage();
    }, SEARCH_DEBOUNCE_MS);
  }

  /** The search field's search: at once. */
  function searchNow(text: string): void {
    state.search = text;
    cancelSearchTimer();
    void loadFirstPage();
  }

  function refresh(): void {
    if (state.loading) return;
    cancelSearchTimer();
    void loadFirstPage();
  }

  function selectCategory(id: string): void {
    if (id === state.categoryId) return;
    state.categoryId = id;
    void loadFirstPage();
  }

  async function toggleLike(): Promise<void> {
    const post = state.selected;
    if (!post || !signedIn.value) return;
    const liked = !post.liked;
    try {
      await setCommunityLike(post.id, liked);
    } catch {
      return;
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
    canComment,
    loadFirstPage,
    loadMore,
    openPost,
    typeSearch,
    searchNow,
    refresh,
    selectCategory,
    toggleLike,
    sendComment,
    cancelSearchTimer,
  };
}
