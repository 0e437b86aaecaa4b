import { describe, expect, it } from 'vitest';
import { NAMESPACE_ORDER, catalogs, namespaces, orderedNamespaceNames } from '@/i18n/catalogs';
import { createAppI18n } from '@/i18n';

/** Every leaf path of a catalog, with the kind of value found there. */
function keyTree(value: unknown, prefix = ''): string[] {
  if (typeof value === 'string') return [`${prefix}: text`];
  if (Array.isArray(value)) return [`${prefix}: list of ${value.length}`];
  if (typeof value === 'object' && value !== null) {
    return Object.entries(value).flatMap(([key, child]) => keyTree(child, prefix ? `${prefix}.${key}` : key));
  }
  return [`${prefix}: ${typeof value}`];
}

describe('the catalogs', () => {
  it('have exactly the same key tree in both languages', () => {
    const chinese = keyTree(catalogs['zh-Hans']);
    expect(chinese.length).toBeGreaterThan(0);
    expect(keyTree(catalogs.ko)).toEqual(chinese);
  });

  it('hold only non-empty texts and lists of texts', () => {
    const texts = (value: unknown): unknown[] =>
      typeof value === 'object' && value !== null ? Object.values(value).flatMap(texts) : [value];
    for (const locale of ['zh-Hans', 'ko'] as const) {
      const bad = texts(catalogs[locale]).filter((text) => typeof text !== 'string' || text.trim() === '');
      expect(bad).toEqual([]);
    }
  });

  it('list every namespace file in the catalog order', () => {
    const unknown = Object.keys(namespaces).filter((name) => !(NAMESPACE_ORDER as readonly string[]).includes(name));
    expect(unknown).toEqual([]);
    expect(Object.keys(catalogs['zh-Hans'])).toEqual(orderedNamespaceNames(Object.keys(namespaces)));
    expect(orderedNamespaceNames(['theme', 'zeta', 'nav', 'appName', 'auth'])).toEqual([
      'appName',
      'nav',
      'auth',
      'theme',
      'zeta',
    ]);
  });
});

describe('catalog texts', () => {
  const i18n = createAppI18n('zh-Hans');
  const { t } = i18n.global;
  i18n.global.mergeLocaleMessage('zh-Hans', {
    probe: {
      mail: '请发送至 help@tamwick.example 或拨打 400|800',
      braces: '格式 {a b} 与 {{x}} 与 %{y} 与 @:common.close',
      mixed: '{count} 件，共 {value}，{missing}',
    },
  });

  it('keep "@", "|", "%" and unmatched braces literally', () => {
    expect(t('probe.mail')).toBe('请发送至 help@tamwick.example 或拨打 400|800');
    expect(t('probe.braces')).toBe('格式 {a b} 与 {{x}} 与 %{y} 与 @:common.close');
  });

  it('fill named placeholders and leave unfilled ones visible', () => {
    expect(t('probe.mixed', { count: 3, value: '¥12' })).toBe('3 件，共 ¥12，{missing}');
    expect(t('desktopUpdate.available', { version: '1.0.2' })).toBe('发现新版本 1.0.2。');
  });

  it('fall back to Chinese for a locale without a catalog', () => {
    i18n.global.locale.value = 'en';
    expect(t('nav.home')).toBe('闲置');
    i18n.global.locale.value = 'ko';
    expect(t('searchAssist.remove', { keyword: '쌀' })).toBe('쌀 검색 기록 삭제');
  });
});
