// Community board benchmark, in the real window against the sandbox: the longest frame while
// scrolling and the web process's memory, first with the first page (30 posts) and then with 20
// pages (600 posts) paged in. Not a test: nothing here passes or fails.
//
//   node bench/community.mjs
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { startSandbox } from '../e2e/support/sandbox.mjs';
import { startDriverSession } from '../e2e/support/webdriver.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import { longestScrollFrame, webProcessMemoryMiB } from './support/measure.mjs';
import { cardCount, feedReady, scrollFeedToEnd } from '../e2e/support/community.mjs';
import { addGeneratedPosts } from '../e2e/support/communitySandbox.mjs';

const PAGES = 20;
const PAGE_SIZE = 30;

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
  const firstFrame = (await longestScrollFrame(session, '.community-list-pane', firstEnd)).value;
  const firstMemory = webProcessMemoryMiB(running.driver.child.pid);

  for (let shown = PAGE_SIZE * 2; shown <= PAGES * PAGE_SIZE; shown += PAGE_SIZE) {
    await session.execute(`return ${scrollFeedToEnd};`);
    await session.waitUntil(`${cardCount} >= ${shown}`, { timeout: 30000 });
  }
  const posts = await session.execute(`return ${cardCount};`);
  const allFrame = (await longestScrollFrame(session, '.community-list-pane', Number.MAX_SAFE_INTEGER)).value;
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
