// Community board benchmark, in the real window against the sandbox: the longest frame while
// scrolling and the web process's memory, first with the first page (30 posts) and then with 20
// pages (600 posts) paged in. Not a test: nothing here passes or fails.
//
//   node bench/community.mjs
import fs from 'node:fs';
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { startSandbox } from '../e2e/support/sandbox.mjs';
import { startDriverSession } from '../e2e/support/webdriver.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import { cardCount, feedReady, scrollFeedToEnd } from '../e2e/support/community.mjs';
import { addGeneratedPosts } from '../e2e/support/communitySandbox.mjs';

const PAGES = 20;
const PAGE_SIZE = 30;

function processesUnder(rootPid) {
  const parentOf = new Map();
  for (const name of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone
    }
  }
  const found = [];
  const queue = [rootPid];
  while (queue.length) {
    const current = queue.shift();
    for (const [child, parent] of parentOf) {
      if (parent === current) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

/** Resident memory (MiB) of the WebKit web processes under the driver. */
function webProcessMemoryMiB(driverPid) {
  let kib = 0;
  for (const pid of processesUnder(driverPid)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!/Name:\s+WebKitWebProces/.test(status)) continue;
      kib += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      // gone
    }
  }
  return kib / 1024;
}

/** Scrolls the feed pane from the top to `end` pixels in steps, one per frame; the longest and
 *  the median frame. */
function longestScrollFrame(session, end) {
  return session.executeAsync(
    `const pane = document.querySelector('.community-list-pane');
     pane.scrollTop = 0;
     const stop = Math.min(arguments[0], pane.scrollHeight - pane.clientHeight);
     const frames = [];
     let last = await new Promise(requestAnimationFrame);
     while (pane.scrollTop < stop - 1) {
       pane.scrollTop = Math.min(stop, pane.scrollTop + 120);
       const now = await new Promise(requestAnimationFrame);
       frames.push(now - last);
       last = now;
     }
     frames.sort((a, b) => a - b);
     return { longest: frames.at(-1) ?? 0, median: frames[Math.floor(frames.length / 2)] ?? 0 };`,
    end,
  );
}

const sandbox = await startSandbox();
const desktop = await startDesktopEnvironment();
let running = null;
try {
  await addGeneratedPosts(sandbox, PAGES * PAGE_SIZE);
  running = await startDriverSession(desktopBinary, desktop.env);
  const { session } = running;
  await shellReady(session);
  await session.execute(`location.hash = '#/community';`);
  await session.waitUntil(feedReady, { timeout: 30000 });

  // The first page: scroll it without reaching the next-page trigger.
  const firstEnd = await session.execute(
    `const pane = document.querySelector('.community-list-pane'); return pane.scrollHeight - pane.clientHeight - 400;`,
  );
  const firstFrame = (await longestScrollFrame(session, firstEnd)).value;
  const firstMemory = webProcessMemoryMiB(running.driver.child.pid);

  for (let shown = PAGE_SIZE * 2; shown <= PAGES * PAGE_SIZE; shown += PAGE_SIZE) {
    await session.execute(`return ${scrollFeedToEnd};`);
    await session.waitUntil(`${cardCount} >= ${shown}`, { timeout: 30000 });
  }
  const posts = await session.execute(`return ${cardCount};`);
  const allFrame = (await longestScrollFrame(session, Number.MAX_SAFE_INTEGER)).value;
  const allMemory = webProcessMemoryMiB(running.driver.child.pid);

  const line = (what, frame, memory) =>
    `${what}: longest frame ${frame.longest.toFixed(1)} ms (median ${frame.median.toFixed(1)} ms), ` +
    `web process ${memory.toFixed(0)} MiB`;
  console.log(line(`first page (${PAGE_SIZE} posts)`, firstFrame, firstMemory));
  console.log(line(`${PAGES} pages (${posts} posts)`, allFrame, allMemory));
} finally {
  await running?.session.close().catch(() => {});
  await running?.driver.stop();
  await desktop.stop();
  await sandbox.stop();
}
