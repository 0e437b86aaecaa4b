// The unread count on the messages entry: the sum over all message categories, asked once the
// stored session has been looked up and again on every sign-in, sign-out and change of
// language (not on navigation). 0 while nobody is signed in or when the summary fails.
import { readonly, ref, watch } from 'vue';
import { useI18n } from 'vue-i18n';
import { fetchMessageSummary } from '@/api/chat';
import type { ShellSession } from '@/components/shell/shellParts';
import { useAuthStore } from '@/stores/auth';

export function useUnreadBadge({ restored }: ShellSession) {
  const auth = useAuthStore();
  const { locale } = useI18n();
  const count = ref(0);
  // Advanced by every refresh: only the latest one sets the count, so that an answer asked for
  // before a sign-out cannot bring it back.
  let refreshes = 0;

  async function refresh(): Promise<void> {
    refreshes += 1;
    const mine = refreshes;
    if (!auth.isAuthenticated) {
      count.value = 0;
      return;
    }
    let total = 0;
    try {
      const summaries = await fetchMessageSummary(locale.value);
      total = summaries.reduce((sum, summary) => sum + summary.count, 0);
    } catch {
      total = 0;
    }
    if (mine === refreshes) count.value = total;
  }

  // Nothing is asked before the session is looked up, so a restored session asks once.
  watch([restored, () => auth.isAuthenticated, locale], () => {
    if (restored.value) void refresh();
  });

  return readonly(count);
}
