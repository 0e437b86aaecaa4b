// What the areas put into the shell: components in the sidebar, overlays over the screens, and
// counts on the navigation entries. The shell knows none of the areas; the parts are wired in
// ui/shellParts.ts and reach the shell as a prop of its route.
import type { Component, Ref } from 'vue';
import type { NavKey } from './navigation';

/** What the shell tells a part's composable about the window. */
export interface ShellSession {
  /** True once the stored session has been looked up at start; stays true. */
  restored: Readonly<Ref<boolean>>;
}

export interface SidebarPart {
  component: Component;
  /** Shown only while this answers true; always shown without it. */
  shown?: () => boolean;
}

export interface ShellParts {
  /** Between the navigation and the member panel, in this order. */
  sidebar: readonly SidebarPart[];
  /** Mounted with the shell after the main area (dialogs); each shows itself when it needs to. */
  overlays: readonly Component[];
  /** Composables mounted with the shell, each giving the count shown on its entry (0 shows none). */
  navBadges: Readonly<Partial<Record<NavKey, (session: ShellSession) => Readonly<Ref<number>>>>>;
}

export const NO_SHELL_PARTS: ShellParts = { sidebar: [], overlays: [], navBadges: {} };
