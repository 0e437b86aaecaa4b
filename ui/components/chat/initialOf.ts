/** The first character of a name, whole even outside the basic plane; empty for no name. */
export function initialOf(name: string): string {
  return Array.from(name)[0] ?? '';
}
