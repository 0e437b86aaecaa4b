// The one rule for when a member screen shows the sign-in panel: the screen is for members (its
// route says so), the stored session has been looked up, and nobody is signed in. Before the
// lookup ends nothing is decided, so a restored member never sees the panel flash by.
import { computed, type ComputedRef } from 'vue';
import { useRoute } from 'vue-router';
import { useAuthStore } from '@/stores/auth';

export function useSignInRequired(): ComputedRef<boolean> {
  const route = useRoute();
  const auth = useAuthStore();
  return computed(() => Boolean(route.meta.memberOnly) && auth.initialized && !auth.isAuthenticated);
}
