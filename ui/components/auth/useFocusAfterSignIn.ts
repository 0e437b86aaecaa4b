// A sign-in card goes once the member is signed in, and the control that held the focus goes
// with it: the keyboard would start again from the top of the page. The focus moves instead to
// the title of the screen that takes the card's place (the heading of the main area), the same on
// every screen: the shell's swap of the card for the screen, a screen that keeps its header above
// its own card, the mall's cart. A card that did not hold the focus (a QR sign-in confirmed on the
// phone while the member was elsewhere) leaves it where it is.
import { nextTick, onBeforeUnmount, type Ref } from 'vue';
import { useAuthStore } from '@/stores/auth';

export function useFocusAfterSignIn(card: Ref<HTMLElement | null>): void {
  const auth = useAuthStore();
  onBeforeUnmount(() => {
    const main = card.value?.closest('main');
    if (!main || !auth.isAuthenticated || !card.value?.contains(document.activeElement)) return;
    // After the screen in the card's place has rendered. A part of it that put the focus back on
    // a control of its own is overruled, so that every screen starts from its title; a dialog
    // that took the focus meanwhile keeps it.
    void nextTick(() => {
      const active = document.activeElement;
      if (active && active !== document.body && !main.contains(active)) return;
      const title = main.querySelector<HTMLElement>('h1');
      if (!title) return;
      // Reachable from script only: the title is no stop of Tab.
      if (!title.hasAttribute('tabindex')) title.tabIndex = -1;
      title.focus();
    });
  });
}
