// The screens and their locations. Hash history keeps every screen inside the one document that
// the host serves (#/mall, #/profile/settings/blocks). What the shell needs to know about a
// screen is declared on its route (`meta`), not kept in lists of its own.
import { createRouter, createWebHashHistory, type RouteRecordRaw, type RouterHistory } from 'vue-router';
import AppShell from './components/shell/AppShell.vue';
import type { NavKey } from './components/shell/navigation';
import CommunityView from './views/CommunityView.vue';
import HomeView from './views/HomeView.vue';
import MallView from './views/MallView.vue';
import MessagesView from './views/MessagesView.vue';
import MyPostsView from './views/MyPostsView.vue';
import OrdersView from './views/OrdersView.vue';
import ProfileSettingsView from './views/ProfileSettingsView.vue';
import ProfileView from './views/ProfileView.vue';
import { shellParts } from './shellParts';

declare module 'vue-router' {
  interface RouteMeta {
    /** The sidebar entry the screen lights; a screen without one (orders) lights none. */
    navEntry?: NavKey;
    /**
     * The screen is for a signed-in member. Once the stored session has been looked up and
     * nobody is signed in, the shell shows the sign-in panel in its place, unless the screen
     * presents sign-in itself (`ownSignIn`, reading useSignInRequired).
     */
    memberOnly?: boolean;
    /** A member screen that shows the sign-in panel its own way. */
    ownSignIn?: boolean;
  }
}

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: AppShell,
    props: { parts: shellParts },
    children: [
      { path: '', name: 'home', component: HomeView, meta: { navEntry: 'home' } },
      { path: 'community', name: 'community', component: CommunityView, meta: { navEntry: 'community' } },
      { path: 'mall', name: 'mall', component: MallView, meta: { navEntry: 'mall' } },
      {
        path: 'messages',
        name: 'messages',
        component: MessagesView,
        meta: { navEntry: 'messages', memberOnly: true },
      },
      { path: 'orders', name: 'orders', component: OrdersView, meta: { memberOnly: true, ownSignIn: true } },
      {
        path: 'profile',
        name: 'profile',
        component: ProfileView,
        meta: { navEntry: 'profile', memberOnly: true, ownSignIn: true },
      },
      {
        path: 'profile/posts',
        name: 'profile-posts',
        component: MyPostsView,
        meta: { navEntry: 'profile', memberOnly: true, ownSignIn: true },
      },
      {
        path: 'profile/settings/:section?',
        name: 'profile-settings',
        component: ProfileSettingsView,
        meta: { navEntry: 'profile', memberOnly: true, ownSignIn: true },
      },
    ],
  },
];

export function createAppRouter(history: RouterHistory = createWebHashHistory()) {
  return createRouter({ history, routes });
}
