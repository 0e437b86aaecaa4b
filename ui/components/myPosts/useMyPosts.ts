// The posts screen's state and rules: the member's list and its filter, the one action that may
// run at a time (its entry's key is the busy key), and the edit form. The screen's own; nothing
// here outlives it.
import { computed, reactive, toRefs, type Ref } from 'vue';
import {
  bumpPost,
  deletePost,
  editPost,
  fetchMyPosts,
  managedPostKey,
  setTradeStatus,
  type ManagedPost,
  type OwnTradeStatus,
} from '@/api/myPosts';
import { loadRegionTree, type Region } from '@/api/regions';
import { askToConfirm } from '@/components/shared/screenDialogs';
import { latestOnly } from '@/composables/latestOnly';
import { bumpWaitText, editPayload, preselectPlace, type CatalogText, type EditForm } from './postRules';

export type PostsFilter = 'all' | 'used' | 'community';

interface PostsState {
  entries: ManagedPost[];
  filter: PostsFilter;
  loading: boolean;
  busyKey: string;
  notice: CatalogText | null;
  error: CatalogText | null;
  editing: ManagedPost | null;
  form: EditForm;
  cities: Region[];
  regionsLoading: boolean;
}

export interface MyPostsOptions {
  locale: Ref<string>;
  /** The signed-in member's id; empty when nobody is signed in. */
  memberId: Ref<string>;
  /** Catalog texts in the current language (the confirm box needs plain text). */
  translate: (key: string) => string;
  /** The current time in Unix seconds. */
  now?: () => number;
}

function emptyForm(): EditForm {
  return { title: '', body: '', price: 0, cityId: '', districtId: '' };
}

type MemberPart = Pick<PostsState, 'entries' | 'loading' | 'busyKey' | 'notice' | 'error' | 'editing' | 'form'>;

/** The part of the state that belongs to the member on show: all of it goes at sign-out. */
function memberPart(): MemberPart {
  return { entries: [], loading: false, busyKey: '', notice: null, error: null, editing: null, form: emptyForm() };
}

export function useMyPosts({ locale, memberId, translate, now = () => Date.now() / 1000 }: MyPostsOptions) {
  const state = reactive<PostsState>({ ...memberPart(), filter: 'all', cities: [], regionsLoading: false });
  // Advanced by every load and by sign-out: a list asked for an earlier member never shows.
  const loads = latestOnly();
  // Advanced by every opening of the form: an older opening's place is not preselected.
  const openings = latestOnly();
  // Advanced by sign-out: an action's outcome shows only while its member is still the one here.
  const members = latestOnly();

  const shown = computed(() =>
    state.filter === 'all' ? state.entries : state.entries.filter((entry) => entry.kind === state.filter),
  );
  const busy = computed(() => state.busyKey !== '');

  async function load(): Promise<void> {
    if (memberId.value === '') return;
    const ticket = loads.begin();
    state.loading = true;
    state.error = null;
    try {
      const entries = await fetchMyPosts(locale.value);
      if (loads.isCurrent(ticket)) state.entries = entries;
    } catch {
      if (loads.isCurrent(ticket)) state.error = { key: 'posts.loadFailed' };
    } finally {
      if (loads.isCurrent(ticket)) state.loading = false;
    }
  }

  /** Nobody is signed in: nothing of the last member stays on show. */
  function clear(): void {
    loads.invalidate();
    openings.invalidate();
    members.invalidate();
    Object.assign(state, memberPart());
  }

  /** Whether the member on show is still the one who was here when this was called. */
  function sameMember(): () => boolean {
    const ticket = members.current();
    return () => members.isCurrent(ticket);
  }

  function forgetCities(): void {
    state.cities = [];
  }

  /**
   * Runs an entry's action as the one action of the screen. The action is told whether its
   * member is still here; once signed out, nothing it learns later shows.
   */
  async function act(
    entry: ManagedPost,
    action: (still: () => boolean) => Promise<void>,
    failure: string,
  ): Promise<boolean> {
    const still = sameMember();
    state.busyKey = managedPostKey(entry);
    state.notice = null;
    state.error = null;
    try {
      await action(still);
      return true;
    } catch {
      if (still()) state.error = { key: failure };
      return false;
    } finally {
      if (still()) state.busyKey = '';
    }
  }

  function waitText(entry: ManagedPost): CatalogText | null {
    return bumpWaitText(entry, now());
  }

  async function bump(entry: ManagedPost): Promise<void> {
    if (busy.value) return;
    const wait = waitText(entry);
    if (wait) {
      state.notice = { key: 'posts.bumpWait', params: { time: wait } };
      return;
    }
    await act(
      entry,
      async (still) => {
        await bumpPost(entry);
        if (still()) await load();
        if (still()) state.notice = { key: 'posts.bumped' };
      },
      'posts.actionFailed',
    );
  }

  /** Sets the listing's trade status; false when nothing changed (the menu then goes back). */
  async function changeStatus(entry: ManagedPost, code: OwnTradeStatus): Promise<boolean> {
    if (busy.value || code === entry.statusCode) return false;
    return act(
      entry,
      async (still) => {
        await setTradeStatus(entry, code);
        if (still()) await load();
        if (still()) state.notice = { key: 'posts.statusChanged' };
      },
      'posts.actionFailed',
    );
  }

  async function remove(entry: ManagedPost): Promise<void> {
    if (busy.value) return;
    const question = entry.sourceKind === 'used' ? 'posts.deleteConfirm' : 'posts.deleteCommunityConfirm';
    if (!askToConfirm(translate(question))) return;
    const key = managedPostKey(entry);
    await act(
      entry,
      async (still) => {
        await deletePost(entry);
        if (!still()) return;
        state.entries = state.entries.filter((other) => managedPostKey(other) !== key);
        state.notice = { key: 'posts.deleted' };
      },
      'posts.actionFailed',
    );
  }

  async function openEditor(entry: ManagedPost): Promise<void> {
    const ticket = openings.begin();
    state.editing = entry;
    state.form = { ...emptyForm(), title: entry.title, body: entry.body, price: entry.price };
    state.notice = null;
    state.error = null;
    state.regionsLoading = true;
    const cities = state.cities.length > 0 ? state.cities : await loadRegionTree(locale.value);
    if (!openings.isCurrent(ticket)) return;
    state.cities = cities;
    const place = preselectPlace(cities, entry.regionText);
    state.form.cityId = place.cityId;
    state.form.districtId = place.districtId;
    state.regionsLoading = false;
  }

  /** The member closes the form; not while an action runs. */
  function closeEditor(): void {
    if (!busy.value) closeForm();
  }

  function closeForm(): void {
    openings.invalidate();
    state.editing = null;
    state.form = emptyForm();
    state.regionsLoading = false;
    state.error = null;
  }

  function chooseCity(id: string): void {
    state.form.cityId = id;
    state.form.districtId = '';
  }

  async function save(): Promise<void> {
    const entry = state.editing;
    if (!entry || busy.value || state.regionsLoading) return;
    const payload = editPayload(state.form, state.cities, locale.value);
    if (!payload) {
      state.error = { key: 'posts.required' };
      return;
    }
    const still = sameMember();
    state.busyKey = managedPostKey(entry);
    state.error = null;
    try {
      await editPost(entry, payload);
      if (!still()) return;
      // The save stays the screen's one action until the list has reloaded.
      closeForm();
      await load();
      if (still()) state.notice = { key: 'posts.saved' };
    } catch {
      if (still()) state.error = { key: 'posts.saveFailed' };
    } finally {
      if (still()) state.busyKey = '';
    }
  }

  return {
    ...toRefs(state),
    shown,
    busy,
    load,
    clear,
    forgetCities,
    waitText,
    bump,
    changeStatus,
    remove,
    openEditor,
    closeEditor,
    chooseCity,
    save,
  };
}
