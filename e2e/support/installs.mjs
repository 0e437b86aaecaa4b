// What both installs of the app put in place, and small readers for the install tests.
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { buildDir, root } from './paths.mjs';

export const desktopId = 'com.tamwick.desktop';
export const iconSizes = [32, 48, 64, 128, 256, 512];

/** The hicolor icons, relative to a hicolor folder. */
export const iconFiles = [...iconSizes.map((n) => `${n}x${n}/apps/${desktopId}.png`), `scalable/apps/${desktopId}.svg`];

/** The version the build was configured with (its CMake cache's TAMWICK_VERSION). */
export function buildVersion() {
  const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  return /^TAMWICK_VERSION:[A-Z]+=(.*)$/m.exec(cache)[1].trim();
}

/** Runs a command from the repository's root; returns its status and output. */
export function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, encoding: 'utf8', ...options });
  if (result.error) throw result.error;
  return { status: result.status, output: `${result.stdout}${result.stderr}` };
}

/** Like run, but a failure throws with the command's output. */
export function runOk(command, args, options = {}) {
  const result = run(command, args, options);
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')} exited ${result.status}:\n${result.output}`);
  }
  return result.output;
}

/** Width and height of a PNG, from its header. */
export function pngSize(file) {
  const head = fs.readFileSync(file).subarray(0, 24);
  if (head.toString('latin1', 1, 4) !== 'PNG') throw new Error(`${file} is not a PNG`);
  return [head.readUInt32BE(16), head.readUInt32BE(20)];
}

/** Checks the icons under a hicolor folder: each PNG has its folder's size, the SVG is an SVG. */
export function checkIcons(assert, hicolor) {
  for (const n of iconSizes) {
    assert.deepEqual(pngSize(path.join(hicolor, `${n}x${n}/apps/${desktopId}.png`)), [n, n]);
  }
  const svg = fs.readFileSync(path.join(hicolor, `scalable/apps/${desktopId}.svg`), 'utf8');
  assert.match(svg, /^<svg [^>]*viewBox="0 0 128 128"/);
}
