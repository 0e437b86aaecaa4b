// Every feature area's style sheet (areas/<area>.css): an area adds its file, nothing else.
// main.ts imports this module after the shared sheet, so the area rules come after it.
import.meta.glob('./areas/*.css', { eager: true });
