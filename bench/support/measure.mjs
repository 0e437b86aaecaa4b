// What the benchmarks measure in the real window: the web process's memory and the frames
// of a scrolled pane.
import fs from 'node:fs';
import { eachBlock } from '../../e2e/support/lists.mjs';

/** Every process below `rootPid`, children first. */
export function processesUnder(rootPid) {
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
export function webProcessMemoryMiB(driverPid) {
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

/** How many WebKit web processes run under the driver (their memory is summed above). */
export function webProcessCount(driverPid) {
  return processesUnder(driverPid).filter((pid) => {
    try {
      return /Name:\s+WebKitWebProces/.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    } catch {
      return false;
    }
  }).length;
}

/** Frames scrolled in one script call: well inside the driver's wait for a script, even at
 *  several hundred milliseconds a frame. */
const STRETCH_MS = 30000;

/** A frame longer than this holds up the page visibly. */
export const LONG_FRAME_MS = 50;

/** Scrolls the pane `paneSelector` from the top to `end` pixels in steps, one per frame, in
 *  stretches of one script call each until the pane stops moving; the longest frame of them all,
 *  the 99th percentile and the median, and how many of how many frames were long: a single long
 *  frame (a hiccup of the machine) is told apart from long frames that come again and again. */
export async function longestScrollFrame(session, paneSelector, end) {
  const frames = [];
  let stop = null;
  let from = 0;
  for (;;) {
    const answer = await session.executeAsync(
      `const [end, selector, from, given, budget] = arguments;
       const pane = document.querySelector(selector);
       // At once: the screens scroll smoothly, and a step would only start an animation.
       const scrollTo = (top) => pane.scrollTo({ top, behavior: 'instant' });
       scrollTo(from);
       const stop = given ?? Math.min(end, pane.scrollHeight - pane.clientHeight);
       const frames = [];
       const started = performance.now();
       let last = await new Promise(requestAnimationFrame);
       let before = pane.scrollTop;
       let moved = true;
       while (pane.scrollTop < stop - 1 && performance.now() - started < budget) {
         scrollTo(Math.min(stop, pane.scrollTop + 120));
         const now = await new Promise(requestAnimationFrame);
         frames.push(now - last);
         last = now;
         moved = pane.scrollTop > before;
         if (!moved) break;
         before = pane.scrollTop;
       }
       return { frames, stop, at: pane.scrollTop, done: !moved || pane.scrollTop >= stop - 1 };`,
      end,
      paneSelector,
      from,
      stop,
      STRETCH_MS,
    );
    if (!answer.ok) return answer;
    frames.push(...answer.value.frames);
    stop = answer.value.stop;
    if (answer.value.done || answer.value.at <= from) break;
    from = answer.value.at;
  }
  frames.sort((a, b) => a - b);
  const at = (share) => frames[Math.min(frames.length - 1, Math.floor(frames.length * share))] ?? 0;
  return {
    ok: true,
    value: {
      longest: frames.at(-1) ?? 0,
      p99: at(0.99),
      median: at(0.5),
      count: frames.length,
      long: frames.filter((frame) => frame > LONG_FRAME_MS).length,
    },
  };
}

/** Scrolls through a long list this many times: the count of long frames of one scroll varies
 *  several times over between identical scrolls on a shared machine, so one scroll tells little. */
export const SCROLL_PASSES = 3;

/** The lines of `SCROLL_PASSES` scrolls of the pane `paneSelector` through to its end, each with
 *  the web process's memory after it (the process of `driverPid`'s app), described by `what`. */
export async function scrollPassLines(session, driverPid, paneSelector, what) {
  const lines = [];
  for (let pass = 1; pass <= SCROLL_PASSES; pass++) {
    const frame = (await longestScrollFrame(session, paneSelector, Number.MAX_SAFE_INTEGER)).value;
    lines.push(frameLine(`${what}, scroll ${pass} of ${SCROLL_PASSES}`, frame, webProcessMemoryMiB(driverPid)));
  }
  return lines;
}

/** The frames of a scroll through the first page of the pane `paneSelector`, stopping 400 px
 *  short of its end so that the next-page trigger is not reached. */
export async function firstPageScrollFrame(session, paneSelector) {
  const end = await session.execute(
    `const pane = document.querySelector(arguments[0]); return pane.scrollHeight - pane.clientHeight - 400;`,
    paneSelector,
  );
  return (await longestScrollFrame(session, paneSelector, end)).value;
}

/**
 * The document as it stands, as a static page: the same markup and the built style sheets,
 * without the scripts. Scrolled beside the live screen, it tells the engine's own cost of the
 * cards from what the screen adds. With `paneSelector`, the long list in that pane is copied
 * whole: its blocks left out far from view are read by scrolling it through and put back.
 */
export async function staticCopy(session, paneSelector = null) {
  const answer = await session.executeAsync(
    `const blocks = await ${paneSelector ? eachBlock(paneSelector, '(block) => block.innerHTML') : 'null'};
     const copy = document.documentElement.cloneNode(true);
     for (const script of copy.querySelectorAll('script, link[rel="modulepreload"]')) script.remove();
     if (blocks) {
       const inCopy = copy.querySelectorAll(arguments[0] + ' .list-block');
       blocks.forEach((html, index) => {
         inCopy[index].innerHTML = html;
         inCopy[index].removeAttribute('style');
       });
     }
     return '<!doctype html>' + copy.outerHTML;`,
    paneSelector,
  );
  if (!answer.ok) throw new Error(`the static copy failed: ${answer.error}`);
  return answer.value;
}

/**
 * Shows `html` as the whole document of the app's window (the host keeps the window on its own
 * pages, so the static page is written into it rather than navigated to): the same engine, window,
 * web process and style sheets as the screen, with no script running on the page. Waits until
 * `paneSelector` is laid out and its style sheets are in.
 */
export async function showStaticPage(session, html, paneSelector) {
  const shown = await session.executeAsync(
    `document.open();
     document.write(arguments[0]);
     document.close();
     const sheets = Array.from(document.querySelectorAll('link[rel="stylesheet"]'));
     await Promise.all(sheets.map((link) => link.sheet ? null : new Promise((done) => {
       link.addEventListener('load', done, { once: true });
       link.addEventListener('error', done, { once: true });
     })));
     await new Promise(requestAnimationFrame);
     await new Promise(requestAnimationFrame);
     return document.querySelector(arguments[1])?.scrollHeight ?? 0;`,
    html,
    paneSelector,
  );
  if (!shown.ok || !shown.value) throw new Error(`the static page did not show ${paneSelector}: ${shown.error ?? ''}`);
}

/**
 * Shows the static page `html` in the app of `driverPid` and scrolls its pane through (only its
 * first page with `firstPageOnly`): one line of figures, named `what`.
 */
export async function staticPageLine(session, driverPid, paneSelector, html, what, { firstPageOnly = false } = {}) {
  await showStaticPage(session, html, paneSelector);
  const frame = firstPageOnly
    ? await firstPageScrollFrame(session, paneSelector)
    : (await longestScrollFrame(session, paneSelector, Number.MAX_SAFE_INTEGER)).value;
  return frameLine(what, frame, webProcessMemoryMiB(driverPid));
}

/** The median of `values`, or 0 for none. */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

/** One line of figures: the frames of a scroll, and the web process's memory. */
export function frameLine(what, frame, memory) {
  return (
    `${what}: longest frame ${frame.longest.toFixed(1)} ms (99th percentile ${frame.p99.toFixed(1)} ms, ` +
    `median ${frame.median.toFixed(1)} ms; ${frame.long} of ${frame.count} frames over ${LONG_FRAME_MS} ms), ` +
    `web process ${memory.toFixed(0)} MiB`
  );
}

/** Lets page scripts run for minutes: paging in and showing thousands of cards may. */
export function allowLongScripts(session) {
  return session.call('POST', '/timeouts', { script: 600000 });
}
