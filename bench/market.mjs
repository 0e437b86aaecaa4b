// Market benchmark, in the real window against the sandbox: the longest and median frame while
// scrolling and the web process's memory, first with the first page (30 listings with pictures)
// and then with 100 pages (3,000 listings) paged in (scrolled through SCROLL_PASSES times), each
// beside the same engine scrolling a static copy of the same cards (the page's markup and built
// style sheets, no script), so that what the screen adds is told apart from what the engine and
// the machine cost. Each scroll reports its longest frame, the 99th percentile, the median and
// the frames over 50 ms. Then the time from a click on a listing to its detail shown, before its
// detail is cached and after, with the first page and with every page loaded, split into the
// click's own handling, the first frame after it and, not cached, the detail's answer put on
// show; beside it the detail request alone, through the host's bridge (hostFetch) and through
// the web view's own fetch (the sandbox's answer time and the local network).
// With TAMWICK_BENCH_CLICKS_ONLY=1 only the clicks and the detail request are measured: the list
// is still paged in for the clicks with every page loaded, but neither the live screen nor the
// static copies are scrolled, which takes minutes.
// Not a test: nothing here passes or fails.
//
//   flock /tmp/tamwick-e2e.lock node bench/market.mjs
//   flock /tmp/tamwick-e2e.lock env TAMWICK_BUILD=build TAMWICK_BENCH_CLICKS_ONLY=1 node bench/market.mjs
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { SANDBOX_ORIGIN, startSandbox } from '../e2e/support/sandbox.mjs';
import { startDriverSession } from '../e2e/support/webdriver.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import { hostBridgeScript } from '../e2e/support/page-modules.mjs';
import {
  allowLongScripts,
  firstPageScrollFrame,
  frameLine,
  scrollPassLines,
  median,
  staticPageLine,
  staticCopy,
  webProcessMemoryMiB,
} from './support/measure.mjs';
import { addGeneratedListings, listedCount, marketReady, scrollListToEnd } from '../e2e/support/market.mjs';

const PAGES = 100;
const PAGE_SIZE = 30;
const CLICKS = 10;
const PANE = '.market-list-pane';
const CLICKS_ONLY = process.env.TAMWICK_BENCH_CLICKS_ONLY === '1';

/**
 * Clicks the card of listing `id` and times, in milliseconds from the click: the click's own
 * handling (the handler and the render it queues, up to the first point the page could paint);
 * the start of the first frame after it (the frame that paints what the click changed at once);
 * for a listing not cached, the detail's answer put on show (the pane's busy mark cleared); and
 * the click until its detail is shown and painted (as before: at least the frame that paints
 * the click).
 */
async function clickToDetail(session, id) {
  const answer = await session.executeAsync(
    `const card = document.querySelector('.market-card[data-item-id="' + arguments[0] + '"]');
     card.scrollIntoView({ block: 'nearest' });
     await new Promise(requestAnimationFrame);
     const id = card.dataset.itemId;
     const pane = document.querySelector('.market-detail');
     let answered = null;
     const watcher = new MutationObserver(() => {
       if (answered === null && pane.getAttribute('aria-busy') !== 'true') answered = performance.now() - start;
     });
     watcher.observe(pane, { attributes: true, attributeFilter: ['aria-busy'] });
     const start = performance.now();
     card.click();
     // After the render the click queued (a microtask, queued before this one).
     await null;
     const handled = performance.now() - start;
     const shown = () =>
       document.querySelector('.market-detail:not([aria-busy="true"]) .market-item')?.dataset.itemId === id;
     // The change is painted in the first frame after it: seen at the start of a frame, it is
     // painted by the start of the next one.
     let firstFrame = null;
     do {
       const frame = (await new Promise(requestAnimationFrame)) - start;
       firstFrame ??= frame;
     } while (!shown());
     await new Promise(requestAnimationFrame);
     watcher.disconnect();
     return { handled, firstFrame, answered, total: performance.now() - start };`,
    id,
  );
  if (!answer.ok) throw new Error(`click on listing ${id}: ${answer.error}`);
  return answer.value;
}

/**
 * The ids of `CLICKS` listings next to each other in the list, all drawn: from the first drawn
 * blocks, from the card at `from` on; or, with `from` below 0, from the last drawn blocks, from
 * that far before their end (blocks far from view are empty boxes).
 */
async function cardsToClick(session, from) {
  return session.execute(
    `const blocks = Array.from(document.querySelectorAll('.market-list .list-block'));
     if (arguments[0] < 0) blocks.reverse();
     const run = [];
     for (const block of blocks) {
       if (!block.childElementCount) break;
       run.push(block);
     }
     if (arguments[0] < 0) run.reverse();
     const ids = run.flatMap((block) => Array.from(block.querySelectorAll('.market-card'), (card) => card.dataset.itemId));
     return ids.slice(arguments[0]).slice(0, arguments[1]);`,
    from,
    CLICKS,
  );
}

/** Clicks the cards of the listings `ids` twice: before their detail is cached and after. */
async function clickRounds(session, ids) {
  const rounds = { uncached: [], cached: [] };
  for (const round of ['uncached', 'cached']) {
    for (const id of ids) rounds[round].push(await clickToDetail(session, id));
  }
  return rounds;
}

/** The detail request alone, for the listings `ids`: through hostFetch and the web view's fetch. */
async function detailRequests(session, ids) {
  const answer = await session.executeAsync(
    `${hostBridgeScript()}
     const [origin, ids] = arguments;
     const times = { host: [], webview: [] };
     for (const [transport, send] of [['host', hostFetch], ['webview', (url) => fetch(url)]]) {
       for (const id of ids) {
         const url = origin + '/v1/used_home/items_detail?items_id=' + encodeURIComponent(id) + '&locale=zh-Hans&lang=zh-Hans';
         const start = performance.now();
         const response = await send(url);
         await response.json();
         times[transport].push(performance.now() - start);
       }
     }
     return times;`,
    SANDBOX_ORIGIN,
    ids,
  );
  if (!answer.ok) throw new Error(`detail requests: ${answer.error}`);
  return answer.value;
}

function clickLine(what, times) {
  const handled = times.map((time) => time.handled);
  const total = times.map((time) => time.total);
  const answered = times.map((time) => time.answered).filter((time) => time !== null);
  return (
    `${what}: median ${median(total).toFixed(1)} ms, longest ${Math.max(...total).toFixed(1)} ms ` +
    `(the click's own handling: median ${median(handled).toFixed(1)} ms, longest ${Math.max(...handled).toFixed(1)} ms; ` +
    `first frame after the click: median ${median(times.map((time) => time.firstFrame)).toFixed(1)} ms` +
    (answered.length ? `; the detail's answer on show: median ${median(answered).toFixed(1)} ms)` : ')')
  );
}

const sandbox = await startSandbox();
const desktop = await startDesktopEnvironment();
let running = null;
const lines = [];
try {
  await addGeneratedListings(sandbox, PAGES * PAGE_SIZE);
  running = await startDriverSession(desktopBinary, desktop.env);
  let { session } = running;
  await allowLongScripts(session);
  await shellReady(session);
  await session.waitUntil(marketReady, { timeout: 30000 });
  const firstPage = CLICKS_ONLY ? null : await staticCopy(session);

  const firstClicks = await clickRounds(session, await cardsToClick(session, 1));
  const ids = await cardsToClick(session, CLICKS + 1);
  const requests = await detailRequests(session, ids);

  let firstFrame = null;
  let firstMemory = 0;
  if (!CLICKS_ONLY) {
    firstFrame = await firstPageScrollFrame(session, PANE);
    firstMemory = webProcessMemoryMiB(running.driver.child.pid);
  }

  const pagingStart = performance.now();
  // Page by page until the list holds PAGES pages' worth or has no next page. Scrolled to the
  // end, and on every look the load-more button pressed while no page is on its way: a next page
  // that failed, or that brought only items already listed, is followed by the next.
  for (;;) {
    const count = await session.execute(`return ${listedCount};`);
    const more = await session.execute(`return Boolean(document.querySelector('.market-view .load-more'));`);
    if (count >= PAGES * PAGE_SIZE || !more) break;
    await session.execute(`return ${scrollListToEnd};`);
    await session.waitUntil(
      `${listedCount} > ${count} || !document.querySelector('.market-view .load-more') || ` +
        `void document.querySelector('.market-view .load-more:not(:disabled)')?.click()`,
      { timeout: 60000 },
    );
  }
  const pagingTime = performance.now() - pagingStart;
  const listings = await session.execute(`return ${listedCount};`);
  if (!CLICKS_ONLY) {
    const allLines = await scrollPassLines(session, running.driver.child.pid, PANE, `paged in (${listings} listings)`);
    lines.push(frameLine(`first page (${PAGE_SIZE} listings)`, firstFrame, firstMemory));
    lines.push(...allLines);
  }
  lines.push(`paging in from the first page to ${listings} listings: ${(pagingTime / 1000).toFixed(1)} s`);
  // Clicks with every page loaded: cards near the end of the list, not clicked before.
  const allClicks = await clickRounds(session, await cardsToClick(session, -2 * CLICKS));

  lines.push(clickLine(`click to detail, first page, not cached (${CLICKS} listings)`, firstClicks.uncached));
  lines.push(clickLine(`click to detail, first page, cached (${CLICKS} listings)`, firstClicks.cached));
  lines.push(clickLine(`click to detail, ${listings} listings, not cached (${CLICKS} listings)`, allClicks.uncached));
  lines.push(clickLine(`click to detail, ${listings} listings, cached (${CLICKS} listings)`, allClicks.cached));
  lines.push(
    `detail request alone (${ids.length} listings): through the bridge median ${median(requests.host).toFixed(1)} ms, ` +
      `web view fetch median ${median(requests.webview).toFixed(1)} ms`,
  );

  if (!CLICKS_ONLY) {
    const allPages = await staticCopy(session, PANE);
    // The same cards as static pages, in a fresh app of the same build on the same display.
    await running.session.close().catch(() => {});
    await running.driver.stop();
    running = await startDriverSession(desktopBinary, desktop.env);
    ({ session } = running);
    await allowLongScripts(session);
    await shellReady(session);
    await session.waitUntil(marketReady, { timeout: 30000 });
    const pid = running.driver.child.pid;
    lines.push(
      await staticPageLine(session, pid, PANE, firstPage, `static page, first page (${PAGE_SIZE} listings)`, {
        firstPageOnly: true,
      }),
    );
    lines.push(await staticPageLine(session, pid, PANE, allPages, `static page, paged in (${listings} listings)`));
  }
} finally {
  for (const line of lines) console.log(line);
  await running?.session.close().catch(() => {});
  await running?.driver.stop();
  await desktop.stop();
  await sandbox.stop();
}
