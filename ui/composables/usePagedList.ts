// A list loaded page by page: the first page replaces the list, a next page is appended without
// the ids already listed, and has-more says whether there is a next page. A first page voids
// every answer still on its way (older first pages and next pages alike), so a late answer never
// lands in the list of a newer filter, keyword, category or member. The screen keeps its own
// service call and decides what a failed first page shows.
import { ref, shallowRef, type Ref } from 'vue';
import { latestOnly } from './latestOnly';

export interface ListPage<T> {
  items: T[];
  hasMore: boolean;
}

export interface PagedListOptions<T> {
  /** The service call for one page (1-based) of the list as currently filtered. */
  fetchPage: (page: number) => Promise<ListPage<T>>;
  idOf: (item: T) => string;
}

export interface PagedList<T> {
  /** Shallowly reactive: assign a new list to change it. */
  items: Ref<T[]>;
  /** The last page appended. */
  page: Ref<number>;
  hasMore: Ref<boolean>;
  /** A first page is on its way. */
  loading: Ref<boolean>;
  /** A next page is on its way. */
  loadingMore: Ref<boolean>;
  /**
   * Asks for the first page (through `ask` when the screen loads more with it) and shows it.
   * Resolves to the answer when it was shown, to null when a newer load made it void; a
   * failure of the newest load is thrown, the list left as it was for the screen to decide.
   */
  reload<A extends ListPage<T>>(ask?: () => Promise<A>): Promise<A | null>;
  /** Appends the next page; refused while a page loads or when there is none. A failure shows nothing. */
  loadMore(): Promise<void>;
  /** Voids the answers on their way (the screen is left or its member changed). */
  invalidate(): void;
}

/** The items once each, in order, without those whose id is empty or already in `listed`. */
export function withoutRepeats<T>(items: readonly T[], idOf: (item: T) => string, listed = new Set<string>()): T[] {
  return items.filter((item) => {
    const id = idOf(item);
    return id !== '' && !listed.has(id) && listed.add(id);
  });
}

export function usePagedList<T>({ fetchPage, idOf }: PagedListOptions<T>): PagedList<T> {
  // Shallow: the list is replaced, never changed in place, and thousands of records need no
  // proxy each; a change to one item is a new list with a new record for it.
  const items = shallowRef<T[]>([]) as Ref<T[]>;
  const page = ref(1);
  const hasMore = ref(false);
  const loading = ref(false);
  const loadingMore = ref(false);
  const latest = latestOnly();

  async function reload<A extends ListPage<T>>(ask?: () => Promise<A>): Promise<A | null> {
    const mine = latest.begin();
    loading.value = true;
    loadingMore.value = false;
    try {
      const answer = await (ask ? ask() : (fetchPage(1) as Promise<A>));
      if (!latest.isCurrent(mine)) return null;
      items.value = withoutRepeats(answer.items, idOf);
      page.value = 1;
      hasMore.value = answer.hasMore;
      return answer;
    } catch (failure) {
      if (!latest.isCurrent(mine)) return null;
      throw failure;
    } finally {
      if (latest.isCurrent(mine)) loading.value = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (loading.value || loadingMore.value || !hasMore.value) return;
    const mine = latest.current();
    const next = page.value + 1;
    loadingMore.value = true;
    try {
      const answer = await fetchPage(next);
      if (!latest.isCurrent(mine)) return;
      const listed = new Set(items.value.map(idOf));
      items.value = [...items.value, ...withoutRepeats(answer.items, idOf, listed)];
      page.value = next;
      hasMore.value = answer.hasMore;
    } catch {
      // Nothing shown; the next scroll asks for the same page again.
    } finally {
      if (latest.isCurrent(mine)) loadingMore.value = false;
    }
  }

  function invalidate(): void {
    latest.invalidate();
    loading.value = false;
    loadingMore.value = false;
  }

  return { items, page, hasMore, loading, loadingMore, reload, loadMore, invalidate };
}
