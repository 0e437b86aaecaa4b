// The member's counters on the profile page: asked for whenever the page is shown or the member
// changes, cleared while nobody is signed in. An answer asked for an earlier member (or before a
// sign-out) is dropped however late it comes.
import { onMounted, ref, watch } from 'vue';
import { fetchMemberSummary, type MemberSummary } from '@/api/profile';
import { latestOnly } from '@/composables/latestOnly';
import { useAuthStore } from '@/stores/auth';

export function useMemberSummary() {
  const auth = useAuthStore();
  const summary = ref<MemberSummary | null>(null);
  const loading = ref(false);
  const requests = latestOnly();

  async function load(): Promise<void> {
    if (!auth.isAuthenticated) {
      requests.invalidate();
      summary.value = null;
      loading.value = false;
      return;
    }
    const ticket = requests.begin();
    loading.value = true;
    try {
      const next = await fetchMemberSummary();
      if (requests.isCurrent(ticket)) summary.value = next;
    } catch {
      // No message: the counters read 0 until the next load succeeds.
      if (requests.isCurrent(ticket)) summary.value = null;
    } finally {
      if (requests.isCurrent(ticket)) loading.value = false;
    }
  }

  // A sign-in, a sign-out or another member: what is on show belongs to nobody any more.
  watch(
    () => (auth.isAuthenticated ? auth.user?.id : undefined),
    () => {
      summary.value = null;
      void load();
    },
  );
  onMounted(load);

  return { summary, loading, load };
}
