import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { mount } from '@vue/test-utils';
import { useI18n } from 'vue-i18n';
import { i18n } from '@/i18n';
import { resetModuleState } from '@/state/moduleState';
import { usePreferencesStore } from '@/stores/preferences';

/** A controllable "(prefers-color-scheme: dark)" query. */
function fakeSystemScheme(initiallyDark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: initiallyDark,
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal(
    'matchMedia',
    vi.fn(() => query),
  );
  return {
    listeners,
    switchTo(dark: boolean) {
      query.matches = dark;
      listeners.forEach((listener) => listener());
    },
  };
}

/** As at start-up: the catalog instance and a new store read local storage as it is now. */
function startApp() {
  resetModuleState();
  setActivePinia(createPinia());
  return { i18n, preferences: usePreferencesStore() };
}

const root = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute('lang');
  root.removeAttribute('data-theme');
  root.style.removeProperty('color-scheme');
});

afterEach(() => vi.unstubAllGlobals());

describe('preferences: locale', () => {
  it('renders Korean from the first render when Korean is stored', async () => {
    localStorage.setItem('tamwick.locale', 'ko');
    fakeSystemScheme(false);
    const { i18n } = startApp();
    const Probe = defineComponent(() => {
      const { t } = useI18n();
      return () => h('span', t('nav.home'));
    });
    expect(mount(Probe, { global: { plugins: [i18n] } }).text()).toBe('중고');
  });

  it('starts in Chinese and writes the default back when applied', async () => {
    fakeSystemScheme(false);
    const { i18n, preferences } = startApp();
    expect(i18n.global.t('nav.home')).toBe('闲置');
    expect(localStorage.getItem('tamwick.locale')).toBeNull();
    preferences.apply();
    expect(localStorage.getItem('tamwick.locale')).toBe('zh-Hans');
    expect(root.lang).toBe('zh-Hans');
    expect(preferences.isKorean).toBe(false);
  });

  it('keeps an unknown stored locale but shows Chinese', async () => {
    localStorage.setItem('tamwick.locale', 'en');
    fakeSystemScheme(false);
    const { i18n, preferences } = startApp();
    preferences.apply();
    expect(preferences.locale).toBe('en');
    expect(localStorage.getItem('tamwick.locale')).toBe('en');
    expect(root.lang).toBe('en');
    expect(i18n.global.t('common.retry')).toBe('重试');
  });

  it('switches the catalogs, the document language and storage together', async () => {
    fakeSystemScheme(false);
    const { i18n, preferences } = startApp();
    preferences.apply();
    preferences.setLocale('ko');
    expect(i18n.global.t('common.retry')).toBe('다시 시도');
    expect(root.lang).toBe('ko');
    expect(localStorage.getItem('tamwick.locale')).toBe('ko');
    expect(preferences.isKorean).toBe(true);
  });
});

describe('preferences: theme', () => {
  it.each([
    ['system', false, 'light'],
    ['system', true, 'dark'],
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    ['sepia', true, 'light'],
    ['', true, 'dark'],
  ])('stored %j with a dark system %s shows %s', async (stored, systemDark, shown) => {
    localStorage.setItem('tamwick.theme', stored);
    fakeSystemScheme(systemDark);
    const { preferences } = startApp();
    preferences.apply();
    expect(root.dataset.theme).toBe(shown);
    expect(root.style.getPropertyValue('color-scheme')).toBe(shown);
  });

  it('follows the system scheme only while the mode is "system"', async () => {
    const system = fakeSystemScheme(false);
    const { preferences } = startApp();
    preferences.apply();
    preferences.apply();
    expect(system.listeners.size).toBe(1);
    system.switchTo(true);
    expect(root.dataset.theme).toBe('dark');

    preferences.setTheme('light');
    expect(localStorage.getItem('tamwick.theme')).toBe('light');
    expect(root.dataset.theme).toBe('light');
    system.switchTo(false);
    system.switchTo(true);
    expect(root.dataset.theme).toBe('light');

    preferences.setTheme('system');
    expect(root.dataset.theme).toBe('dark');
    system.switchTo(false);
    expect(root.dataset.theme).toBe('light');
  });
});
