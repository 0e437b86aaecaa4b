// What the benchmarks measure in the real window: the web process's memory and the frames
// of a scrolled pane.
import fs from 'node:fs';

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

/** Scrolls the pane `paneSelector` from the top to `end` pixels in steps, one per frame; the
 *  longest and the median frame. */
export function longestScrollFrame(session, paneSelector, end) {
  return session.executeAsync(
    `const pane = document.querySelector(arguments[1]);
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
    paneSelector,
  );
}
