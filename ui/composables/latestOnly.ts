// Which of several overlapping requests may still change the screen: each `begin` makes the
// earlier ones void, so an answer asked for an older filter, keyword, category, selection or
// member is dropped however late it comes.
export interface LatestOnly {
  /** A new request; every earlier one is void from now on. */
  begin(): number;
  /** Whether the request `begin` returned is still the newest. */
  isCurrent(ticket: number): boolean;
  /** The ticket of the newest request, for work that belongs to it (a next page of a list). */
  current(): number;
  /** Voids every request under way without starting one. */
  invalidate(): void;
}

export function latestOnly(): LatestOnly {
  let newest = 0;
  return {
    begin: () => ++newest,
    isCurrent: (ticket) => ticket === newest,
    current: () => newest,
    invalidate: () => {
      newest += 1;
    },
  };
}
