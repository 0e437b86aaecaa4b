// Market benchmark, in the real window against the sandbox: the longest frame while scrolling
// and the web process's memory, first with the first page (30 listings with pictures) and then
// with 20 pages (600 listings) paged in; and the time from a click on a listing to its detail
// shown, before its detail is cached and after. Not a test: nothing here passes or fails.
//
//   flock /tmp/tamwick-8443.lock node bench/market.mjs
import { startDesktopEnvironment } from '../e2e/support/desktop.mjs';
import { startSandbox } from '../e2e/support/sandbox.mjs';
import { startDriverSession } from '../e2e/support/webdriver.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { shellReady } from '../e2e/support/app.mjs';
import { longestScrollFrame, webProcessMemoryMiB } from './support/measure.mjs';
import { addGeneratedListings, cardCount, marketReady, scrollListToEnd } from '../e2e/support/market.mjs';

const PAGES = 20;
const PAGE_SIZE = 30;
const CLICKS = 10;

/** Clicks the card at `index` and times, in frames, until its detail is shown and settled. */
function clickToDetail(session, index) {
  return session.executeAsync(
    `const card = document.querySelectorAll('.market-card')[arguments[0]];
     card.scrollIntoView({ block: 'nearest' });
     await new Promise(requestAnimationFrame);
     const id = card.dataset.itemId;
     const start = performance.now();
     card.click();
     const shown = () =>
       document.querySelector('.market-detail:not([aria-busy="true"]) .market-item')?.dataset.itemId === id;
     while (!shown()) await new Promise(requestAnimationFrame);
     // Until painted: the frame after the change.
     await new Promise(requestAnimationFrame);
     return performance.now() - start;`,
    index,
  );
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, longest ${sorted.at(-1).toFixed(1)} ms`;
}

const sandbox = await startSandbox();
const desktop = await startDesktopEnvironment();
let running = null;
try {
  await addGeneratedListings(sandbox, PAGES * PAGE_SIZE);
  running = await startDriverSession(desktopBinary, desktop.env);
  const { session } = running;
  await shellReady(session);
  await session.waitUntil(marketReady, { timeout: 30000 });

  // Clicks before and after each detail is cached: cards 1..CLICKS, then the same again.
  const uncached = [];
  const cached = [];
  for (let index = 1; index <= CLICKS; index += 1) uncached.push((await clickToDetail(session, index)).value);
  for (let index = 1; index <= CLICKS; index += 1) cached.push((await clickToDetail(session, index)).value);

  // The first page: scroll it without reaching the next-page trigger.
  const firstEnd = await session.execute(
    `const pane = document.querySelector('.market-list-pane'); return pane.scrollHeight - pane.clientHeight - 400;`,
  );
  const firstFrame = (await longestScrollFrame(session, '.market-list-pane', firstEnd)).value;
  const firstMemory = webProcessMemoryMiB(running.driver.child.pid);

  for (let shown = PAGE_SIZE * 2; shown <= PAGES * PAGE_SIZE; shown += PAGE_SIZE) {
    await session.execute(`return ${scrollListToEnd};`);
    await session.waitUntil(`${cardCount} >= ${shown}`, { timeout: 30000 });
  }
  const listings = await session.execute(`return ${cardCount};`);
  const allFrame = (await longestScrollFrame(session, '.market-list-pane', Number.MAX_SAFE_INTEGER)).value;
  const allMemory = webProcessMemoryMiB(running.driver.child.pid);

  const line = (what, frame, memory) =>
    `${what}: longest frame ${frame.longest.toFixed(1)} ms (median ${frame.median.toFixed(1)} ms), ` +
    `web process ${memory.toFixed(0)} MiB`;
  console.log(line(`first page (${PAGE_SIZE} listings)`, firstFrame, firstMemory));
  console.log(line(`${PAGES} pages (${listings} listings)`, allFrame, allMemory));
  console.log(`click to detail, not cached (${CLICKS} listings): ${summary(uncached)}`);
  console.log(`click to detail, cached (${CLICKS} listings): ${summary(cached)}`);
} finally {
  await running?.session.close().catch(() => {});
  await running?.driver.stop();
  await desktop.stop();
  await sandbox.stop();
}
