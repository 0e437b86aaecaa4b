// The sidebar's main sections. Which one a screen lights is declared on its route (meta.navEntry).
import type { Component } from 'vue';
import { House, MessageCircle, Settings, ShoppingBag, Users } from 'lucide-vue-next';

export type NavKey = 'home' | 'community' | 'mall' | 'messages' | 'profile';

export interface NavEntry {
  key: NavKey;
  to: string;
  icon: Component;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { key: 'home', to: '/', icon: House },
  { key: 'community', to: '/community', icon: Users },
  { key: 'mall', to: '/mall', icon: ShoppingBag },
  { key: 'messages', to: '/messages', icon: MessageCircle },
  { key: 'profile', to: '/profile', icon: Settings },
];
