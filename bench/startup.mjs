// Start-up benchmark: from asking for a new app process to the shell rendered (five navigation
// entries in the DOM), for tamwick-desktop and, side by side in the same run, WebKitGTK's
// MiniBrowser loading the same built UI from a local server. Prints each run, the medians,
// the ratio and the peak resident memory of each process tree (the UI process and WebKit's
// web and network processes). Not a test: nothing here passes or fails.
//
//   node bench/startup.mjs [runs]
import fs from 'node:fs';
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { serveUi } from '../e2e/support/static-server.mjs';
import { Session } from '../e2e/support/webdriver.mjs';
import { freePort, startProcess, waitFor, sleep } from '../e2e/support/processes.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import { processesUnder } from './support/measure.mjs';

const runs = Number(process.argv[2] ?? 5);
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function peakMemoryKiB(rootPid) {
  let total = 0;
  for (const pid of processesUnder(rootPid)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const name = /Name:\s+(.*)/.exec(status)[1];
      if (name.startsWith('WebKitWebDriver')) continue;
      total += Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return total;
}

async function measure(binary, env, url) {
  const port = await freePort();
  const driver = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env });
  const base = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), { what: 'WebKitWebDriver' });
  const started = performance.now();
  const response = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    }),
  });
  const session = new Session(base, (await response.json()).value.sessionId);
  if (url) await session.call('POST', '/url', { url });
  await shellReady(session, { interval: 5, timeout: 30000 });
  const elapsed = performance.now() - started;
  await sleep(300); // let the page settle before reading the peak
  const memory = peakMemoryKiB(driver.child.pid);
  await session.close().catch(() => {});
  await driver.stop();
  return { elapsed, memory };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const desktop = await startDesktopEnvironment();
const server = await serveUi();
const results = { app: [], mini: [] };
try {
  for (let i = 0; i < runs; i += 1) {
    results.app.push(await measure(desktopBinary, desktop.env));
    results.mini.push(await measure(miniBrowser, desktop.env, `${server.url}/#/`));
    const a = results.app.at(-1);
    const m = results.mini.at(-1);
    console.log(
      `run ${i + 1}: tamwick-desktop ${a.elapsed.toFixed(0)} ms, ${(a.memory / 1024).toFixed(0)} MiB | MiniBrowser ${m.elapsed.toFixed(0)} ms, ${(m.memory / 1024).toFixed(0)} MiB`,
    );
  }
} finally {
  await server.close();
  await desktop.stop();
}
const appTime = median(results.app.map((r) => r.elapsed));
const miniTime = median(results.mini.map((r) => r.elapsed));
const appMemory = median(results.app.map((r) => r.memory)) / 1024;
const miniMemory = median(results.mini.map((r) => r.memory)) / 1024;
console.log(
  `median start-up: tamwick-desktop ${appTime.toFixed(0)} ms, MiniBrowser ${miniTime.toFixed(0)} ms, ratio ${(appTime / miniTime).toFixed(2)}`,
);
console.log(
  `median peak memory: tamwick-desktop ${appMemory.toFixed(0)} MiB, MiniBrowser ${miniMemory.toFixed(0)} MiB, ratio ${(appMemory / miniMemory).toFixed(2)}`,
);
console.log(`executable size: ${(fs.statSync(desktopBinary).size / 1024).toFixed(0)} KiB`);
