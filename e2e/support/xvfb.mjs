// A virtual X display for the real window.
import fs from 'node:fs';
import { startProcess, waitFor } from './processes.mjs';

export async function startXvfb() {
  let display = 90;
  while (fs.existsSync(`/tmp/.X${display}-lock`) || fs.existsSync(`/tmp/.X11-unix/X${display}`)) display += 1;
  const proc = startProcess('Xvfb', [`:${display}`, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp']);
  await waitFor(() => fs.existsSync(`/tmp/.X11-unix/X${display}`), { what: 'Xvfb' });
  return { display: `:${display}`, stop: () => proc.stop() };
}
