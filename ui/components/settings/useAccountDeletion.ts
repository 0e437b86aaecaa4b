// The account deletion's dialog and its confirmation: the box must be ticked, the sequence runs
// once at a time, and on success the dialog closes, the completion shows, then the member is
// signed out (the completion stays even if the sign-out fails).
import { reactive } from 'vue';
import { deleteAccount, isDeletionConfirmed } from '@/api/settings';

export interface AccountDeletionDeps {
  /** The signed-in member's id; the empty text when there is none. */
  memberId: () => string;
  signOut: () => Promise<void>;
}

export function useAccountDeletion({ memberId, signOut }: AccountDeletionDeps) {
  const state = reactive({
    dialogOpen: false,
    ticked: false,
    deleting: false,
    /** The deletion has completed. */
    deleted: false,
    /** Catalog key of the attempt's error, shown inside the dialog. */
    error: '',
  });

  function open(): void {
    state.ticked = false;
    state.error = '';
    state.dialogOpen = true;
  }

  /** Refused while deleting. */
  function close(): void {
    if (state.deleting) return;
    state.dialogOpen = false;
    state.ticked = false;
  }

  async function confirm(): Promise<void> {
    if (!state.ticked || state.deleting) return;
    state.deleting = true;
    state.error = '';
    try {
      const payload = await deleteAccount(memberId());
      if (!isDeletionConfirmed(payload)) throw new Error('NOT_DELETED');
      state.dialogOpen = false;
      state.deleted = true;
      try {
        await signOut();
      } catch {
        // The account is gone whatever the sign-out did; the completion stays.
      }
    } catch {
      state.error = 'accountDeletion.failed';
    } finally {
      state.deleting = false;
    }
  }

  return { state, open, close, confirm };
}
