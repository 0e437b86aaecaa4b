// A virtual X display for the real window. Xvfb picks a free display number itself and writes
// it to a pipe once it accepts clients, so parallel runs never race for the same number.
import { startProcess } from './processes.mjs';

export async function startXvfb({ timeout = 15000 } = {}) {
  const proc = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
  });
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
    return { display: `:${number}`, stop: () => proc.stop() };
  } catch (error) {
    await proc.stop();
    throw new Error(`${error.message}\n${proc.output()}`);
  } finally {
    clearTimeout(timer);
  }
}
