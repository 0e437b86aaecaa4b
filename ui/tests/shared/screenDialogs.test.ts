import { describe, expect, it } from 'vitest';

// Every source file of the interface as text, tests left out.
const sources = import.meta.glob<string>(['../../**/*.{ts,vue}', '!../../tests/**', '!../../dist/**'], {
  eager: true,
  query: '?raw',
  import: 'default',
});

describe('the shared dialog module', () => {
  it('is the only caller of the web view’s alert, confirm and prompt boxes', () => {
    const callers = Object.entries(sources)
      .filter(([, text]) => /\b(window|globalThis|self)\s*\.\s*(alert|confirm|prompt)\s*\(/.test(text))
      .map(([path]) => path.replace(/^(\.\.\/)+/, ''));
    expect(Object.keys(sources).length).toBeGreaterThan(50);
    expect(callers).toEqual(['components/shared/screenDialogs.ts']);
  });
});
