// The sidebar's main sections. Which one a screen lights is declared on its route (meta.navEntry).
import type { Component } from 'vue';
import { House, MessageCircle, Settings, ShoppingBag, Users } from 'lucide-vue-next';

export type NavKey = 'home' | 'community' | 'mall' | 'messages' | 'profile';

export interface NavEntry {
  key: NavKey;
  to: string;
  icon: Component;
  /** Shows the unread count. */
  badge: boolean;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { key: 'home', to: '/', icon: House, badge: false },
  { key: 'community', to: '/community', icon: Users, badge: false },
  { key: 'mall', to: '/mall', icon: ShoppingBag, badge: false },
  { key: 'messages', to: '/messages', icon: MessageCircle, badge: true },
  { key: 'profile', to: '/profile', icon: Settings, badge: false },
];
