// The arrow keys of a row of tabs: Left and Right move to the neighbouring tab (wrapping at the
// ends), Home and End to the first and last, and the tab reached is chosen at once, as a click
// would choose it. Every tab stays in the Tab order as well.
const STEPS: Record<string, (index: number, count: number) => number> = {
  ArrowRight: (index, count) => (index + 1) % count,
  ArrowLeft: (index, count) => (index - 1 + count) % count,
  Home: () => 0,
  End: (_index, count) => count - 1,
};

/** Keydown handler for an element with the role "tablist". */
export function onTablistKeydown(event: KeyboardEvent): void {
  const step = STEPS[event.key];
  const list = event.currentTarget;
  if (!step || !(list instanceof HTMLElement) || event.altKey || event.ctrlKey || event.metaKey) return;
  const tabs = Array.from(list.querySelectorAll<HTMLButtonElement>('[role="tab"]')).filter((tab) => !tab.disabled);
  const index = tabs.indexOf(event.target as HTMLButtonElement);
  if (index < 0) return;
  event.preventDefault();
  const next = tabs[step(index, tabs.length)];
  next.focus();
  if (next.getAttribute('aria-selected') !== 'true') next.click();
}
