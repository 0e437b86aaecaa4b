// The settings page's sections in the order of its navigation, each with its label and icon.
// The route's `section` parameter names one; anything else shows the first.
import type { Component } from 'vue';
import { Ban, Bell, FileExclamationPoint, Languages, LifeBuoy, MapPin, Scale, UserX } from 'lucide-vue-next';

export const SETTINGS_SECTIONS = [
  { section: 'preferences', label: 'settingsMenu.preferences', icon: Languages },
  { section: 'notifications', label: 'settingsMenu.notifications', icon: Bell },
  { section: 'addresses', label: 'settingsMenu.addresses', icon: MapPin },
  { section: 'terms', label: 'settingsMenu.terms', icon: Scale },
  { section: 'blocks', label: 'settingsMenu.blocks', icon: Ban },
  { section: 'reports', label: 'settingsMenu.reports', icon: FileExclamationPoint },
  { section: 'support', label: 'settingsMenu.support', icon: LifeBuoy },
  { section: 'account-deletion', label: 'settingsMenu.accountDeletion', icon: UserX },
] as const satisfies readonly { section: string; label: string; icon: Component }[];

export type SettingsSection = (typeof SETTINGS_SECTIONS)[number]['section'];
export type SettingsSectionEntry = (typeof SETTINGS_SECTIONS)[number];

/** The section a route parameter names; a missing or unknown name gives "preferences". */
export function settingsSectionOf(param: unknown): SettingsSectionEntry {
  return SETTINGS_SECTIONS.find((entry) => entry.section === param) ?? SETTINGS_SECTIONS[0];
}
