// The catalog instance, created when the script loads, before anything is mounted.
import { createI18n } from 'vue-i18n';
import { LOCALE_STORAGE_KEY } from '@/constants/storageKeys';
import { onModuleStateReset } from '@/state/moduleState';
import { catalogs, type Catalog } from './catalogs';
import { DEFAULT_LOCALE, KOREAN_LOCALE } from './locales';
import { compilePlainMessage } from './plainMessages';

/** The first render is already in the stored language: Korean when stored, else Chinese. */
export function initialCatalogLocale(): string {
  return localStorage.getItem(LOCALE_STORAGE_KEY) === KOREAN_LOCALE ? KOREAN_LOCALE : DEFAULT_LOCALE;
}

export function createAppI18n(locale = initialCatalogLocale()) {
  // Keyed by plain strings: the store may carry a code without a catalog ("en" reads as Chinese).
  // A copy, so that messages merged into one instance never leak into the shared catalogs.
  const messages: Record<string, Catalog> = structuredClone(catalogs);
  return createI18n({
    legacy: false,
    locale,
    fallbackLocale: DEFAULT_LOCALE,
    messages,
    messageCompiler: compilePlainMessage,
    // Falling back to Chinese is by design (a stored "en" reads as Chinese); only a key missing
    // from the Chinese catalog itself is a fault worth a warning.
    fallbackWarn: false,
    missing: (missingLocale, key) => {
      if (import.meta.env.DEV && missingLocale === DEFAULT_LOCALE) {
        console.warn(`missing catalog text: ${key}`);
      }
    },
  });
}

export const i18n = createAppI18n();

// Back to the locale stored at start, as when the script loads.
onModuleStateReset(() => {
  i18n.global.locale.value = initialCatalogLocale();
});
