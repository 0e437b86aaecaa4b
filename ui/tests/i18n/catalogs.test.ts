import { describe, expect, it } from 'vitest';
import { catalogs } from '@/i18n/catalogs';
import { createAppI18n } from '@/i18n';

// The namespace files as they are on disk, read here without going through catalogs.ts.
const files = import.meta.glob<Record<string, unknown>>('../../i18n/namespaces/*.ts', {
  eager: true,
  import: 'default',
});
const namespaceFiles = Object.entries(files).map(([path, module]) => ({
  name: path.replace(/^.*\//, '').replace(/\.ts$/, ''),
  module,
}));

/** Every leaf path of a catalog value, with the kind of value found there, in sorted order. */
function keyTree(value: unknown, prefix = ''): string[] {
  if (typeof value === 'string') return [`${prefix}: text`];
  if (Array.isArray(value)) return [`${prefix}: list of ${value.length}`];
  if (typeof value === 'object' && value !== null) {
    return Object.entries(value)
      .flatMap(([key, child]) => keyTree(child, prefix ? `${prefix}.${key}` : key))
      .sort();
  }
  return [`${prefix}: ${typeof value}`];
}

/** Every leaf value of a catalog value. */
function leaves(value: unknown): unknown[] {
  return typeof value === 'object' && value !== null ? Object.values(value).flatMap(leaves) : [value];
}

describe('the namespace files', () => {
  it('are there', () => {
    expect(namespaceFiles.map((file) => file.name)).toEqual(
      expect.arrayContaining(['appName', 'nav', 'common', 'auth']),
    );
  });

  it.each(namespaceFiles)('$name has the two languages with the same key tree', ({ module }) => {
    expect(Object.keys(module).sort()).toEqual(['ko', 'zh-Hans']);
    expect(keyTree(module.ko)).toEqual(keyTree(module['zh-Hans']));
  });

  it.each(namespaceFiles)('$name holds only non-empty texts', ({ module }) => {
    const bad = leaves(module).filter((text) => typeof text !== 'string' || text.trim() === '');
    expect(bad).toEqual([]);
  });
});

describe('the catalogs', () => {
  it('hold every namespace file under its file name, and nothing else', () => {
    for (const locale of ['zh-Hans', 'ko'] as const) {
      expect(Object.keys(catalogs[locale]).sort()).toEqual(namespaceFiles.map((file) => file.name).sort());
      for (const { name, module } of namespaceFiles) expect(catalogs[locale][name]).toBe(module[locale]);
    }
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
