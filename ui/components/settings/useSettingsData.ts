// What the settings sections hold for the signed-in member and the rules that change it: the
// loads on showing a section (again on a change of language or member), the notification switch,
// releasing a block, sending feedback and opening a document. Errors and notices are catalog
// keys. Everything here belongs to one member: a sign-out clears it and voids every answer still
// on its way.
import { reactive, watch, type Ref } from 'vue';
import {
  fetchBlocksAndReports,
  fetchNotificationSetting,
  openServiceDocument,
  releaseBlock,
  saveNotificationSetting,
  sendFeedback,
  type BlockEntry,
  type ReportEntry,
  type ServiceDocument,
} from '@/api/settings';
import { latestOnly } from '@/composables/latestOnly';
import type { SettingsSection } from './settingsSections';

export interface SettingsDataDeps {
  section: Ref<SettingsSection>;
  locale: Ref<string>;
  /** The signed-in member's id; empty when nobody is signed in. */
  memberId: Ref<string>;
}

export const FEEDBACK_MAX_LENGTH = 3000;

function freshState() {
  return {
    notificationsOn: true,
    blocks: [] as BlockEntry[],
    reports: [] as ReportEntry[],
    draft: '',
    /** A section's data is loading. */
    loading: false,
    /** Feedback is being sent. */
    sending: false,
    /** The switch's save is under way; the switch is disabled meanwhile. */
    savingSwitch: false,
    /** Blocks whose release is under way. */
    releasing: [] as string[],
    error: '',
    notice: '',
  };
}

export function useSettingsData({ section, locale, memberId }: SettingsDataDeps) {
  const state = reactive(freshState());
  // A newer load voids the older; a change of member voids every answer of the one before.
  const loads = latestOnly();
  const member = latestOnly();

  function forgetMember(): void {
    loads.invalidate();
    member.invalidate();
    Object.assign(state, freshState());
  }

  async function load(): Promise<void> {
    if (memberId.value === '') return;
    const ticket = loads.begin();
    const current = () => loads.isCurrent(ticket);
    state.error = '';
    state.notice = '';
    state.loading = false;
    if (section.value === 'notifications') {
      state.loading = true;
      try {
        const on = await fetchNotificationSetting();
        if (current()) state.notificationsOn = on;
      } catch {
        if (current()) state.error = 'profile.notificationFailed';
      } finally {
        if (current()) state.loading = false;
      }
    } else if (section.value === 'blocks' || section.value === 'reports') {
      state.loading = true;
      try {
        const { blocks, reports } = await fetchBlocksAndReports(locale.value);
        if (current()) {
          state.blocks = blocks;
          state.reports = reports;
        }
      } catch {
        if (current()) state.error = 'settingsMenu.loadFailed';
      } finally {
        if (current()) state.loading = false;
      }
    }
  }

  /** Runs an action for the current member; `settle` runs only while that member is still here. */
  async function forMember<T>(
    action: () => Promise<T>,
    onDone: (value: T) => void,
    onFailed: () => void,
    settle: () => void,
  ): Promise<void> {
    const ticket = member.current();
    const still = () => member.isCurrent(ticket);
    try {
      const value = await action();
      if (still()) onDone(value);
    } catch {
      if (still()) onFailed();
    } finally {
      if (still()) settle();
    }
  }

  async function setNotifications(on: boolean): Promise<void> {
    if (state.savingSwitch || memberId.value === '') return;
    const before = state.notificationsOn;
    state.notificationsOn = on;
    state.savingSwitch = true;
    state.error = '';
    state.notice = '';
    await forMember(
      () => saveNotificationSetting(on),
      () => (state.notice = 'profile.notificationSaved'),
      () => {
        state.notificationsOn = before;
        state.error = 'profile.notificationFailed';
      },
      () => (state.savingSwitch = false),
    );
  }

  async function release(blockId: string): Promise<void> {
    if (state.releasing.includes(blockId) || memberId.value === '') return;
    state.releasing.push(blockId);
    state.error = '';
    state.notice = '';
    await forMember(
      () => releaseBlock(blockId),
      () => (state.blocks = state.blocks.filter((entry) => entry.id !== blockId)),
      () => (state.error = 'settingsMenu.actionFailed'),
      () => (state.releasing = state.releasing.filter((id) => id !== blockId)),
    );
  }

  function canSendFeedback(): boolean {
    return state.draft.trim() !== '' && !state.loading && !state.sending;
  }

  async function submitFeedback(): Promise<void> {
    if (!canSendFeedback() || memberId.value === '') return;
    state.sending = true;
    state.error = '';
    state.notice = '';
    await forMember(
      () => sendFeedback(state.draft),
      () => {
        state.draft = '';
        state.notice = 'account.feedbackSent';
      },
      () => (state.error = 'account.feedbackFailed'),
      () => (state.sending = false),
    );
  }

  async function openDocument(key: ServiceDocument): Promise<void> {
    state.error = '';
    try {
      await openServiceDocument(key, locale.value);
    } catch {
      state.error = 'profile.privacyOpenFailed';
    }
  }

  watch(
    [section, locale, memberId],
    ([, , nextMember], previous) => {
      const previousMember = previous?.[2] ?? '';
      if (previousMember !== '' && nextMember !== previousMember) forgetMember();
      void load();
    },
    { immediate: true },
  );

  return { state, load, setNotifications, release, canSendFeedback, submitFeedback, openDocument };
}
