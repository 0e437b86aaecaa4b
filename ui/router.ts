// The screens and their locations. Hash history keeps every screen inside the one document that
// the host serves (#/mall, #/profile/settings/blocks).
import { createRouter, createWebHashHistory, type RouteRecordRaw, type RouterHistory } from 'vue-router';
import AppShell from './components/shell/AppShell.vue';
import CommunityView from './views/CommunityView.vue';
import HomeView from './views/HomeView.vue';
import MallView from './views/MallView.vue';
import MessagesView from './views/MessagesView.vue';
import MyPostsView from './views/MyPostsView.vue';
import OrdersView from './views/OrdersView.vue';
import ProfileSettingsView from './views/ProfileSettingsView.vue';
import ProfileView from './views/ProfileView.vue';

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: AppShell,
    children: [
      { path: '', name: 'home', component: HomeView },
      { path: 'community', name: 'community', component: CommunityView },
      { path: 'mall', name: 'mall', component: MallView },
      { path: 'messages', name: 'messages', component: MessagesView },
      { path: 'orders', name: 'orders', component: OrdersView },
      { path: 'profile', name: 'profile', component: ProfileView },
      { path: 'profile/posts', name: 'profile-posts', component: MyPostsView },
      { path: 'profile/settings/:section?', name: 'profile-settings', component: ProfileSettingsView },
    ],
  },
];

export function createAppRouter(history: RouterHistory = createWebHashHistory()) {
  return createRouter({ history, routes });
}
