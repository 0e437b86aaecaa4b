// What the areas put into the shell: components in the sidebar, overlays over the screens, and
// counts on the navigation entries. The shell knows none of the areas: an area that brings such
// a part adds `ui/components/<area>/shellPart.ts`, which ui/shellParts.ts picks up by name and
// hands to the shell as a prop of its route.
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

export type NavCount = (session: ShellSession) => Readonly<Ref<number>>;

/** One area's parts, the default export of its shellPart.ts. */
export interface AreaShellPart {
  /** Place among the areas' parts in the sidebar and over the screens; lower comes first. */
  order: number;
  sidebar?: SidebarPart;
  overlay?: Component;
  /** A composable mounted with the shell, giving the count shown on an entry (0 shows none). */
  navCount?: { entry: NavKey; count: NavCount };
}

export interface ShellParts {
  /** Between the navigation and the member panel, in this order. */
  sidebar: readonly SidebarPart[];
  /** Mounted with the shell after the main area (dialogs); each shows itself when it needs to. */
  overlays: readonly Component[];
  /** Composables mounted with the shell, each giving the count shown on its entry (0 shows none). */
  navBadges: Readonly<Partial<Record<NavKey, NavCount>>>;
}

export const NO_SHELL_PARTS: ShellParts = { sidebar: [], overlays: [], navBadges: {} };

/** The shell's parts from the areas' own, in their order. */
export function assembleShellParts(areaParts: readonly AreaShellPart[]): ShellParts {
  const ordered = [...areaParts].sort((a, b) => a.order - b.order);
  const navBadges: Partial<Record<NavKey, NavCount>> = {};
  for (const part of ordered) {
    if (part.navCount) navBadges[part.navCount.entry] = part.navCount.count;
  }
  return {
    sidebar: ordered.flatMap((part) => (part.sidebar ? [part.sidebar] : [])),
    overlays: ordered.flatMap((part) => (part.overlay ? [part.overlay] : [])),
    navBadges,
  };
}
