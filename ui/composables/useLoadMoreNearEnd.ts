// "Load more near the end of the scroll": when the member scrolls the list's pane to within
// `distancePx` of its end, the next page is asked for (the list itself refuses while it loads).
import { useEventListener } from '@vueuse/core';
import type { Ref } from 'vue';

export function nearEnd(pane: HTMLElement, distancePx: number): boolean {
  return pane.scrollHeight - pane.scrollTop - pane.clientHeight < distancePx;
}

export function useLoadMoreNearEnd(
  pane: Readonly<Ref<HTMLElement | null | undefined>>,
  distancePx: number,
  loadMore: () => unknown,
): void {
  useEventListener(
    pane,
    'scroll',
    () => {
      if (pane.value && nearEnd(pane.value, distancePx)) void loadMore();
    },
    { passive: true },
  );
}
