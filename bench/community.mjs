// Community board benchmark, in the real window against the sandbox: the longest and median frame
// while scrolling and the web process's memory, first with the first page (30 posts) and then
// with 100 pages (3,000 posts) paged in (scrolled through SCROLL_PASSES times), each beside the
// same engine scrolling a static copy of the same cards (the page's markup and built style
// sheets, no script), so that what the screen adds is told apart from what the engine and the
// machine cost. Each scroll reports its longest frame, the 99th percentile, the median and the
// frames over 50 ms.
// Not a test: nothing here passes or fails.
//
//   flock /tmp/tamwick-e2e.lock node bench/community.mjs
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { startSandbox } from '../e2e/support/sandbox.mjs';
import { startDriverSession } from '../e2e/support/webdriver.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import {
  allowLongScripts,
  firstPageScrollFrame,
  frameLine,
  scrollPassLines,
  staticPageLine,
  staticCopy,
  webProcessMemoryMiB,
} from './support/measure.mjs';
import { feedReady, listedCount, scrollFeedToEnd } from '../e2e/support/community.mjs';
import { addGeneratedPosts } from '../e2e/support/communitySandbox.mjs';

const PAGES = 100;
const PAGE_SIZE = 30;
const PANE = '.community-list-pane';

const sandbox = await startSandbox();
const desktop = await startDesktopEnvironment();
let running = null;
const lines = [];
try {
  await addGeneratedPosts(sandbox, PAGES * PAGE_SIZE);
  running = await startDriverSession(desktopBinary, desktop.env);
  let { session } = running;
  await allowLongScripts(session);
  await shellReady(session);
  await session.execute(`location.hash = '#/community';`);
  await session.waitUntil(feedReady, { timeout: 30000 });
  const firstPage = await staticCopy(session);

  const firstFrame = await firstPageScrollFrame(session, PANE);
  const firstMemory = webProcessMemoryMiB(running.driver.child.pid);

  const pagingStart = performance.now();
  // Page by page until the list holds PAGES pages' worth or has no next page. Scrolled to the
  // end, and on every look the load-more button pressed while no page is on its way: a next page
  // that failed, or that brought only items already listed, is followed by the next.
  for (;;) {
    const count = await session.execute(`return ${listedCount};`);
    const more = await session.execute(`return Boolean(document.querySelector('.community-view .load-more'));`);
    if (count >= PAGES * PAGE_SIZE || !more) break;
    await session.execute(`return ${scrollFeedToEnd};`);
    await session.waitUntil(
      `${listedCount} > ${count} || !document.querySelector('.community-view .load-more') || ` +
        `void document.querySelector('.community-view .load-more:not(:disabled)')?.click()`,
      { timeout: 60000 },
    );
  }
  const pagingTime = performance.now() - pagingStart;
  const posts = await session.execute(`return ${listedCount};`);
  const allLines = await scrollPassLines(session, running.driver.child.pid, PANE, `paged in (${posts} posts)`);

  const allPages = await staticCopy(session, PANE);
  lines.push(frameLine(`first page (${PAGE_SIZE} posts)`, firstFrame, firstMemory));
  lines.push(...allLines);
  lines.push(`paging in from the first page to ${posts} posts: ${(pagingTime / 1000).toFixed(1)} s`);

  // The same cards as static pages, in a fresh app of the same build on the same display.
  await running.session.close().catch(() => {});
  await running.driver.stop();
  running = await startDriverSession(desktopBinary, desktop.env);
  ({ session } = running);
  await allowLongScripts(session);
  await shellReady(session);
  await session.execute(`location.hash = '#/community';`);
  await session.waitUntil(feedReady, { timeout: 30000 });
  const pid = running.driver.child.pid;
  lines.push(
    await staticPageLine(session, pid, PANE, firstPage, `static page, first page (${PAGE_SIZE} posts)`, {
      firstPageOnly: true,
    }),
  );
  lines.push(await staticPageLine(session, pid, PANE, allPages, `static page, paged in (${posts} posts)`));
} finally {
  for (const line of lines) console.log(line);
  await running?.session.close().catch(() => {});
  await running?.driver.stop();
  await desktop.stop();
  await sandbox.stop();
}
