// The rules of the member tools dialog: loading a mode and its next pages, and every action of
// its five modes. Errors and notices are held as catalog keys.
//
// Late answers never show: every opening, mode, member or language starts a session, and an
// answer asked in an older one changes nothing on the screen (a `changed` for a change the
// service made still goes out). Within a session a first page voids the next pages on their way,
// and leaving a voucher tab voids the next page asked on it.
import { reactive, watch, type Ref } from 'vue';
import {
  addFriendMember,
  blockFriendMember,
  fetchBalanceLog,
  fetchFriends,
  fetchOwnedVouchers,
  fetchPointsLog,
  fetchPointsRules,
  fetchVoucherTemplates,
  receiveVoucher,
  redeemRechargeCard,
  removeFriendMember,
  searchMembers,
  setFriendAlias,
  type FriendEntry,
  type LedgerRow,
  type PointsRules,
  type VoucherEntry,
  type VoucherTemplate,
} from '@/api/memberTools';
import { favoriteKey, fetchFavorites, removeFavorite, type FavoriteEntry } from '@/api/profile';
import { askForText, askToConfirm } from '@/components/shared/screenDialogs';
import { latestOnly } from '@/composables/latestOnly';
import { withoutRepeats } from '@/composables/usePagedList';
import {
  COMMUNITY_QUERY_HANDOFF_KEY,
  MALL_PRODUCT_HANDOFF_KEY,
  MARKET_ITEM_HANDOFF_KEY,
} from '@/constants/storageKeys';

export type MemberToolsMode = 'balance' | 'points' | 'favorites' | 'friends' | 'vouchers';
export type VoucherTab = 'owned' | 'available';

export interface MemberToolsDeps {
  /** The dialog is open and somebody is signed in. */
  active: Ref<boolean>;
  mode: Ref<MemberToolsMode>;
  locale: Ref<string>;
  t: (key: string) => string;
  /** Something the profile's counters show may have changed. */
  changed: () => void;
}

/** Where opening a favourite leads: the hand-off it leaves and the route it goes to. */
export interface FavoriteDestination {
  key: string;
  value: string;
  path: string;
}

/** A post hands its title to the board, a listing its id to the market, the rest to the mall. */
export function favoriteDestination(entry: FavoriteEntry): FavoriteDestination {
  if (entry.kind === 'community') return { key: COMMUNITY_QUERY_HANDOFF_KEY, value: entry.title, path: '/community' };
  if (entry.targetType === 'used') return { key: MARKET_ITEM_HANDOFF_KEY, value: entry.targetId, path: '/' };
  return { key: MALL_PRODUCT_HANDOFF_KEY, value: entry.targetId, path: '/mall' };
}

function freshState() {
  return {
    rows: [] as LedgerRow[],
    favorites: [] as FavoriteEntry[],
    friends: [] as FriendEntry[],
    results: [] as FriendEntry[],
    searchText: '',
    vouchers: [] as VoucherEntry[],
    templates: [] as VoucherTemplate[],
    voucherTab: 'owned' as VoucherTab,
    rules: null as PointsRules | null,
    cardNumber: '',
    page: 1,
    hasMore: false,
    loading: false,
    loadingMore: false,
    /** "", "recharge", "friend-search", "friend-<id>", "voucher-<template id>" or a favourite's key. */
    pending: '',
    error: '',
    notice: '',
  };
}

export type MemberToolsState = ReturnType<typeof freshState>;

export function useMemberTools({ active, mode, locale, t, changed }: MemberToolsDeps) {
  const state = reactive(freshState());
  /** Friends with a remove or block on its way; apart from `pending`, so they hold up nothing else. */
  const busyFriends = reactive(new Set<string>());
  const sessions = latestOnly();
  const firstPages = latestOnly();
  const nextPages = latestOnly();
  const searches = latestOnly();

  // What one page of the mode adds to the state, once it has arrived.
  async function fetchModePage(page: number): Promise<() => void> {
    const lang = locale.value;
    switch (mode.value) {
      case 'balance': {
        const log = await fetchBalanceLog(lang, page);
        return () => {
          state.rows = [...state.rows, ...log.rows];
          state.hasMore = log.hasMore;
        };
      }
      case 'points': {
        const [log, rules] = await Promise.all([
          fetchPointsLog(lang, page),
          page === 1 ? fetchPointsRules().catch(() => null) : Promise.resolve(undefined),
        ]);
        return () => {
          state.rows = [...state.rows, ...log.rows];
          if (rules !== undefined) state.rules = rules;
          state.hasMore = log.hasMore;
        };
      }
      case 'favorites': {
        const answer = await fetchFavorites(lang, page);
        return () => {
          const listed = new Set(state.favorites.map(favoriteKey));
          state.favorites = [...state.favorites, ...withoutRepeats(answer.entries, favoriteKey, listed)];
          state.hasMore = answer.hasMore;
        };
      }
      case 'friends': {
        const friends = await fetchFriends(lang);
        return () => {
          state.friends = friends;
          state.hasMore = false;
        };
      }
      case 'vouchers': {
        const [owned, offers] = await Promise.all([
          fetchOwnedVouchers(lang, page),
          page === 1
            ? fetchVoucherTemplates(lang, 1).then(
                (answer) => answer.templates,
                () => [],
              )
            : Promise.resolve(undefined),
        ]);
        return () => {
          state.vouchers = [...state.vouchers, ...owned.vouchers];
          if (offers !== undefined) {
            state.templates = offers;
            if (state.vouchers.length === 0 && offers.length > 0) state.voucherTab = 'available';
          }
          state.hasMore = owned.hasMore;
        };
      }
    }
  }

  /** Empties the mode and shows its first page; false when it failed or was overtaken. */
  async function loadFirstPage(): Promise<boolean> {
    const ticket = firstPages.begin();
    nextPages.invalidate();
    const { pending } = state;
    Object.assign(state, freshState(), { pending, loading: true });
    try {
      const apply = await fetchModePage(1);
      if (!firstPages.isCurrent(ticket)) return false;
      apply();
      return true;
    } catch {
      if (firstPages.isCurrent(ticket)) state.error = 'memberTools.loadFailed';
      return false;
    } finally {
      if (firstPages.isCurrent(ticket)) state.loading = false;
    }
  }

  async function loadMore(): Promise<void> {
    if (state.loading || state.loadingMore || !state.hasMore) return;
    const first = firstPages.current();
    const ticket = nextPages.begin();
    const next = state.page + 1;
    state.loadingMore = true;
    state.error = '';
    const current = () => firstPages.isCurrent(first) && nextPages.isCurrent(ticket);
    try {
      const apply = await fetchModePage(next);
      if (!current()) return;
      apply();
      state.page = next;
    } catch {
      if (current()) state.error = 'memberTools.loadFailed';
    } finally {
      if (current()) state.loadingMore = false;
    }
  }

  function showVoucherTab(tab: VoucherTab): void {
    if (state.voucherTab === tab) return;
    state.voucherTab = tab;
    nextPages.invalidate();
    state.loadingMore = false;
  }

  /** Runs `work` as the one pending action `key`; its screen changes only while its session lasts. */
  async function withPending(key: string, work: (current: () => boolean) => Promise<void>): Promise<void> {
    const session = sessions.current();
    const current = () => sessions.isCurrent(session);
    state.pending = key;
    state.error = '';
    try {
      await work(current);
    } finally {
      if (current() && state.pending === key) state.pending = '';
    }
  }

  async function redeemCard(): Promise<void> {
    if (state.pending === 'recharge') return;
    const cardNumber = state.cardNumber.trim();
    if (cardNumber === '') {
      state.error = 'memberTools.rechargeRequired';
      return;
    }
    await withPending('recharge', async (current) => {
      try {
        await redeemRechargeCard(cardNumber);
      } catch {
        if (current()) state.error = 'memberTools.rechargeFailed';
        return;
      }
      changed();
      if (!current()) return;
      state.cardNumber = '';
      // A failed reload shows as a load failure: the card is used, and must not look unused.
      await loadFirstPage();
      if (current()) state.notice = 'memberTools.rechargeSuccess';
    });
  }

  async function removeFavoriteEntry(entry: FavoriteEntry): Promise<void> {
    if (!askToConfirm(t('memberTools.favoriteRemoveConfirm'))) return;
    const key = favoriteKey(entry);
    await withPending(key, async (current) => {
      try {
        await removeFavorite(entry);
      } catch {
        if (current()) state.error = 'memberTools.actionFailed';
        return;
      }
      changed();
      if (!current()) return;
      state.favorites = state.favorites.filter((listed) => favoriteKey(listed) !== key);
      state.notice = 'memberTools.favoriteRemoved';
    });
  }

  /** The search results for `keyword`, unless a newer search or session came first. */
  async function searchFor(keyword: string, current: () => boolean): Promise<void> {
    const ticket = searches.begin();
    const results = await searchMembers(keyword, locale.value);
    if (current() && searches.isCurrent(ticket)) state.results = results;
  }

  async function search(): Promise<void> {
    if (state.pending === 'friend-search') return;
    const keyword = state.searchText.trim();
    if (keyword === '') {
      state.error = 'memberTools.friendSearchRequired';
      return;
    }
    state.notice = '';
    await withPending('friend-search', async (current) => {
      try {
        await searchFor(keyword, current);
      } catch {
        if (current()) state.error = 'memberTools.friendSearchFailed';
      }
    });
  }

  async function addFriend(entry: FriendEntry): Promise<void> {
    if (entry.relation === 'accepted' || entry.relation === 'blocked') return;
    const key = `friend-${entry.id}`;
    if (state.pending === key) return;
    await withPending(key, async (current) => {
      try {
        await addFriendMember(entry.id);
      } catch {
        if (current()) state.error = 'memberTools.actionFailed';
        return;
      }
      changed();
      if (!current()) return;
      // The friend is added whatever follows: a failed reload or search shows as a load failure.
      const first = firstPages.current();
      try {
        const friends = await fetchFriends(locale.value);
        if (current() && firstPages.isCurrent(first)) state.friends = friends;
      } catch {
        if (current()) state.error = 'memberTools.loadFailed';
      }
      const keyword = state.searchText.trim();
      if (current() && keyword !== '') {
        try {
          await searchFor(keyword, current);
        } catch {
          if (current()) state.error = 'memberTools.loadFailed';
        }
      }
      if (current()) state.notice = 'memberTools.friendAdded';
    });
  }

  async function editAlias(friend: FriendEntry): Promise<void> {
    const answer = askForText(t('memberTools.aliasPrompt'), friend.alias);
    if (answer === null) return;
    const alias = answer.trim();
    const session = sessions.current();
    state.error = '';
    try {
      await setFriendAlias(friend.id, alias);
    } catch {
      if (sessions.isCurrent(session)) state.error = 'memberTools.actionFailed';
      return;
    }
    if (!sessions.isCurrent(session)) return;
    // A cleared alias keeps the shown name until the next load.
    state.friends = state.friends.map((listed) =>
      listed.id === friend.id ? { ...listed, alias, name: alias || listed.name } : listed,
    );
    state.notice = 'memberTools.aliasSaved';
  }

  async function dropFriend(friend: FriendEntry, how: 'remove' | 'block'): Promise<void> {
    if (busyFriends.has(friend.id)) return;
    const question = how === 'remove' ? 'memberTools.friendRemoveConfirm' : 'memberTools.friendBlockConfirm';
    if (!askToConfirm(t(question))) return;
    const session = sessions.current();
    busyFriends.add(friend.id);
    state.error = '';
    try {
      await (how === 'remove' ? removeFriendMember : blockFriendMember)(friend.id);
      changed();
      if (!sessions.isCurrent(session)) return;
      state.friends = state.friends.filter((listed) => listed.id !== friend.id);
      state.notice = how === 'remove' ? 'memberTools.friendRemoved' : 'memberTools.friendBlocked';
    } catch {
      if (sessions.isCurrent(session)) state.error = 'memberTools.actionFailed';
    } finally {
      busyFriends.delete(friend.id);
    }
  }

  async function receive(template: VoucherTemplate): Promise<void> {
    if (!template.canReceive || state.pending !== '') return;
    await withPending(`voucher-${template.templateId}`, async (current) => {
      try {
        await receiveVoucher(template.templateId);
      } catch {
        if (current()) state.error = 'memberTools.voucherReceiveFailed';
        return;
      }
      changed();
      if (!current()) return;
      await loadFirstPage();
      if (current()) state.notice = 'memberTools.voucherReceived';
    });
  }

  /** Leaves the hand-off for the screen the favourite belongs to and says where to go. */
  function openFavorite(entry: FavoriteEntry): string {
    const destination = favoriteDestination(entry);
    sessionStorage.setItem(destination.key, destination.value);
    return destination.path;
  }

  watch(
    [active, mode, locale],
    () => {
      sessions.begin();
      firstPages.invalidate();
      nextPages.invalidate();
      searches.invalidate();
      Object.assign(state, freshState());
      if (active.value) void loadFirstPage();
    },
    { immediate: true },
  );

  return {
    state,
    busyFriends,
    loadMore,
    showVoucherTab,
    redeemCard,
    removeFavoriteEntry,
    openFavorite,
    search,
    addFriend,
    editAlias,
    removeFriend: (friend: FriendEntry) => dropFriend(friend, 'remove'),
    blockFriend: (friend: FriendEntry) => dropFriend(friend, 'block'),
    receive,
  };
}

export type MemberTools = ReturnType<typeof useMemberTools>;
