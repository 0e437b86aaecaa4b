// A virtual X display for the real window. Xvfb picks a free display number itself and writes
// it to a pipe once it accepts clients, so parallel runs never race for the same number.
// It never resets: by default an X server starts over when its last client leaves, and a
// restart of the app (its one client) can then meet a display that refuses the new connection.
import { startProcess } from './processes.mjs';

export async function startXvfb({ timeout = 15000 } = {}) {
  const args = ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'];
  const proc = startProcess('Xvfb', args, { stdio: ['ignore', 'pipe', 'pipe', 'pipe'] });
  let timer;
  try {
    const number = await new Promise((resolve, reject) => {
      let written = '';
      proc.child.stdio[3].on('data', (chunk) => {
        written += chunk.toString();
        if (written.includes('\n')) resolve(written.trim());
      });
      proc.exited.then(({ code, signal, error }) => reject(error ?? new Error(`Xvfb exited (${code ?? signal})`)));
      timer = setTimeout(() => reject(new Error('timed out waiting for Xvfb')), timeout);
    });
    return {
      display: `:${number}`,
      /** Why the display is gone, when it is: its exit and last output; '' while it runs. */
      gone: () =>
        proc.child.exitCode === null && proc.child.signalCode === null
          ? ''
          : `Xvfb exited (${proc.child.exitCode ?? proc.child.signalCode}): ${proc.output()}`,
      stop: () => proc.stop(),
    };
  } catch (error) {
    await proc.stop();
    throw new Error(`${error.message}\n${proc.output()}`);
  } finally {
    clearTimeout(timer);
  }
}
