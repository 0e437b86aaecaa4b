// The search field's history chips when storage already holds the same text twice.
import { beforeEach, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import SearchField from '@/components/shared/SearchField.vue';
import { createAppI18n } from '@/i18n';
import { historyStorageKey } from '@/components/shared/searchHistory';

beforeEach(() => localStorage.clear());

it('shows every stored entry, duplicates included, each chip under a key of its own', async () => {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  localStorage.setItem(historyStorageKey('market-zh-Hans'), JSON.stringify(['猫', '狗']));
  localStorage.setItem(historyStorageKey('market-ko'), JSON.stringify(['鱼', '猫', '狗', '猫']));
  const field = mount(SearchField, {
    props: { modelValue: '', placeholder: '', storageKey: 'market-zh-Hans', recommendations: [] },
    global: { plugins: [createAppI18n('zh-Hans')] },
    attachTo: document.body,
  });
  await field.find('input').trigger('focus');
  await field.setProps({ storageKey: 'market-ko' });
  expect(field.findAll('.search-history-chip').map((chip) => chip.text())).toEqual(['鱼', '猫', '狗', '猫']);
  field.unmount();
  // Vue names repeated keys in a warning; with them, chips can be patched onto the wrong entry.
  expect(warn.mock.calls.flat().join('\n')).not.toMatch(/[Dd]uplicate keys/);
  warn.mockRestore();
});
