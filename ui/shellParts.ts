// The areas' parts of the shell, each from its area's own shellPart.ts; nothing here lists them.
import { assembleShellParts, type AreaShellPart } from './components/shell/shellParts';

const areaFiles = import.meta.glob<AreaShellPart>('./components/*/shellPart.ts', {
  eager: true,
  import: 'default',
});

export const shellParts = assembleShellParts(Object.values(areaFiles));
