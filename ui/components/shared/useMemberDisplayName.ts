// How the signed-in member is named wherever the app shows them (the sidebar's footer, the
// profile card): the display name as a shop or member name reads in the language, else the
// generic word for a member.
import { computed, type ComputedRef } from 'vue';
import { useI18n } from 'vue-i18n';
import { shopNameForLocale } from '@/i18n/displayText';
import { useAuthStore } from '@/stores/auth';

export function useMemberDisplayName(): ComputedRef<string> {
  const { t, locale } = useI18n();
  const auth = useAuthStore();
  return computed(() => shopNameForLocale(auth.user?.displayName, locale.value) || t('common.member'));
}
