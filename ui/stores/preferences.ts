// The member's language and colour theme: read from local storage at start, written on change,
// applied to the catalogs and the document.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { LOCALE_STORAGE_KEY, THEME_STORAGE_KEY } from '@/constants/storageKeys';
import { i18n } from '@/i18n';
import { DEFAULT_LOCALE, DEFAULT_THEME, isKoreanLocale } from '@/i18n/locales';

const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

function storedText(key: string, fallback: string): string {
  return localStorage.getItem(key) || fallback;
}

function systemColorScheme(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;
}

export const usePreferencesStore = defineStore('preferences', () => {
  /** The locale code as stored; codes other than the two catalogs' read as Chinese. */
  const locale = ref(storedText(LOCALE_STORAGE_KEY, DEFAULT_LOCALE));
  /** "system", "light" or "dark"; anything else shows the light theme. */
  const theme = ref(storedText(THEME_STORAGE_KEY, DEFAULT_THEME));
  const isKorean = computed(() => isKoreanLocale(locale.value));
  let systemQuery: MediaQueryList | null = null;

  /** Switches the catalogs and the document's language and remembers the choice. */
  function setLocale(code: string): void {
    locale.value = code;
    i18n.global.locale.value = code;
    document.documentElement.lang = code;
    localStorage.setItem(LOCALE_STORAGE_KEY, code);
  }

  function applyTheme(): void {
    const query = systemQuery ?? systemColorScheme();
    const dark = theme.value === 'dark' || (theme.value === 'system' && Boolean(query?.matches));
    const scheme = dark ? 'dark' : 'light';
    document.documentElement.dataset.theme = scheme;
    document.documentElement.style.setProperty('color-scheme', scheme);
  }

  /** Remembers and shows a theme mode. */
  function setTheme(mode: string): void {
    theme.value = mode;
    localStorage.setItem(THEME_STORAGE_KEY, mode);
    applyTheme();
  }

  function onSystemSchemeChange(): void {
    if (theme.value === 'system') applyTheme();
  }

  /** Called once at mount: writes the locale back (the default too), shows the theme, and
   * follows the system's colour scheme from then on. */
  function apply(): void {
    setLocale(locale.value);
    if (!systemQuery) {
      systemQuery = systemColorScheme();
      systemQuery?.addEventListener('change', onSystemSchemeChange);
    }
    applyTheme();
  }

  return { locale, theme, isKorean, setLocale, setTheme, apply };
});
