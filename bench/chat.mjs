// Chat benchmark, in the real window against the sandbox: the message list shown for 60 s, then
// one conversation left open for 60 s (the pane polls it); for each minute the CPU time the app's own process and its WebKit web and network
// processes spent in that minute, and the service calls made. Not a test: nothing here passes
// or fails.
//
//   node bench/chat.mjs
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from '../e2e/support/app.mjs';
import { signInSeededMember } from '../e2e/support/auth.mjs';
import { messageCentre, serviceCalls } from '../e2e/support/chat.mjs';
import { processesUnder } from './support/measure.mjs';

const OPEN_FOR_MS = 60_000;
const CLOCK_TICKS_PER_S = 100;

/** CPU seconds (user and system) of `pid` so far. */
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS_PER_S;
}

/** CPU seconds of the app's process and of its web and network processes, by kind. */
function cpuByProcess(hostPid) {
  const totals = { host: cpuSeconds(hostPid), web: 0, network: 0 };
  for (const pid of processesUnder(hostPid)) {
    try {
      const name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (name.startsWith('WebKitWebProces')) totals.web += cpuSeconds(pid);
      else if (name.startsWith('WebKitNetworkPr')) totals.network += cpuSeconds(pid);
    } catch {
      // gone
    }
  }
  return totals;
}

const app = await startApp({ desktop: true, sandbox: true });
try {
  const { session } = app;
  await signInSeededMember(session, app.sandbox);
  await session.execute(`location.hash = '#/messages';`);
  await session.waitUntil(`document.querySelector('.conversation-item') !== null`, { timeout: 10000 });

  const hostPid = app.hostPid();
  /** CPU seconds by process kind and service calls by method over one minute as it is now. */
  async function minute() {
    const callsBefore = await serviceCalls(app.sandbox);
    const cpuBefore = cpuByProcess(hostPid);
    await sleep(OPEN_FOR_MS);
    const cpuAfter = cpuByProcess(hostPid);
    const callsAfter = await serviceCalls(app.sandbox);
    const spent = (kind) => cpuAfter[kind] - cpuBefore[kind];
    const byMethod = Object.entries(callsAfter.methods)
      .map(([method, count]) => [method, count - (callsBefore.methods[method] ?? 0)])
      .filter(([, count]) => count > 0)
      .map(([method, count]) => `${method} ${count}`)
      .join(', ');
    const total = spent('host') + spent('web') + spent('network');
    return (
      `CPU host ${spent('host').toFixed(2)} s, web process ${spent('web').toFixed(2)} s, ` +
      `network process ${spent('network').toFixed(2)} s (${((100 * total) / (OPEN_FOR_MS / 1000)).toFixed(1)}% of one core); ` +
      `${callsAfter.total - callsBefore.total} service calls${byMethod ? ` (${byMethod})` : ''}`
    );
  }

  console.log(`the message list shown for ${OPEN_FOR_MS / 1000} s, no conversation open: ${await minute()}`);
  await (await session.find('.conversation-item')).click();
  await session.waitUntil(`${messageCentre}?.chat && !${messageCentre}.chat.loading`, { timeout: 10000 });
  console.log(`a conversation open for ${OPEN_FOR_MS / 1000} s: ${await minute()}`);
} finally {
  await app.stop();
}
