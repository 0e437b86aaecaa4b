// Assembles the two catalogs from the namespace modules under ./namespaces/, one module per
// namespace, each exporting { 'zh-Hans': ..., ko: ... }. Screens add their namespace by adding
// a file; the order below is the catalogs' order.
import { DEFAULT_LOCALE, KOREAN_LOCALE, type LocaleCode } from './locales';

export type CatalogValue = string | readonly string[] | { readonly [key: string]: CatalogValue };
export type Catalog = Record<string, CatalogValue>;
export type NamespaceModule = Record<LocaleCode, CatalogValue>;

export const NAMESPACE_ORDER = [
  'appName',
  'appTagline',
  'nav',
  'desktopUpdate',
  'common',
  'searchAssist',
  'home',
  'community',
  'mall',
  'messages',
  'profile',
  'orders',
  'posts',
  'settingsMenu',
  'accountDeletion',
  'account',
  'memberTools',
  'publish',
  'auth',
  'theme',
  'status',
] as const;

const namespaceFiles = import.meta.glob<NamespaceModule>('./namespaces/*.ts', {
  eager: true,
  import: 'default',
});

function namespaceName(path: string): string {
  return path.replace(/^.*\//, '').replace(/\.ts$/, '');
}

/** The namespaces present, by name. */
export const namespaces: Record<string, NamespaceModule> = Object.fromEntries(
  Object.entries(namespaceFiles).map(([path, module]) => [namespaceName(path), module]),
);

/** Namespace names in catalog order; any not in the list follow, so nothing is dropped. */
export function orderedNamespaceNames(present: Iterable<string>): string[] {
  const names = new Set(present);
  const known = NAMESPACE_ORDER.filter((name) => names.has(name));
  const extra = [...names].filter((name) => !(NAMESPACE_ORDER as readonly string[]).includes(name));
  return [...known, ...extra.sort()];
}

function catalogFor(locale: LocaleCode): Catalog {
  const catalog: Catalog = {};
  for (const name of orderedNamespaceNames(Object.keys(namespaces))) {
    catalog[name] = namespaces[name][locale];
  }
  return catalog;
}

export const catalogs: Record<LocaleCode, Catalog> = {
  [DEFAULT_LOCALE]: catalogFor(DEFAULT_LOCALE),
  [KOREAN_LOCALE]: catalogFor(KOREAN_LOCALE),
};
