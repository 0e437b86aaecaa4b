// Assembles the two catalogs from the namespace modules under ./namespaces/, one module per
// namespace, named after it and exporting { 'zh-Hans': ..., ko: ... } with the same keys in both.
// A screen adds its namespace by adding a file; nothing here lists them, and their order does
// not matter (texts are looked up by key).
import { DEFAULT_LOCALE, KOREAN_LOCALE, type LocaleCode } from './locales';

export type CatalogValue = string | readonly string[] | { readonly [key: string]: CatalogValue };
export type Catalog = Record<string, CatalogValue>;
export type NamespaceModule = Record<LocaleCode, CatalogValue>;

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

function catalogFor(locale: LocaleCode): Catalog {
  return Object.fromEntries(Object.entries(namespaces).map(([name, module]) => [name, module[locale]]));
}

export const catalogs: Record<LocaleCode, Catalog> = {
  [DEFAULT_LOCALE]: catalogFor(DEFAULT_LOCALE),
  [KOREAN_LOCALE]: catalogFor(KOREAN_LOCALE),
};
