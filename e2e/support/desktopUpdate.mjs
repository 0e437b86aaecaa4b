// The desktop update in the real window: the package of a newer version (built once per run by
// scripts/make-update-package), a per-user install of the build's app made by
// scripts/install-user into a home of the test's own, and a record of everything under a
// directory to show that a refused install changed nothing.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, root } from './paths.mjs';

/** Builds the app as `version`, packs and signs it (an incremental build after the first). */
export function makeUpdatePackage(version, args = []) {
  const made = spawnSync(path.join(root, 'scripts', 'make-update-package'), [version, ...args], {
    cwd: root,
    encoding: 'utf8',
    maxBuffer: 64 << 20,
    env: { ...process.env, TAMWICK_BUILD: buildDir },
  });
  if (made.status !== 0) {
    throw new Error(
      `make-update-package ${version} failed (${made.status ?? made.signal}):\n${made.stdout}${made.stderr}`.slice(
        -6000,
      ),
    );
  }
  return {
    executable: path.join(buildDir, `update-${version}`, 'tamwick-desktop'),
    output: made.stdout + made.stderr,
  };
}

/**
 * The build's app installed for a user by `scripts/install-user`, in a home of its own under
 * `root` (remove it when done): the app's folder, its marker and the launcher link.
 */
export function installForUser() {
  const rootDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-installed-'));
  const home = path.join(rootDir, 'home');
  const dataHome = path.join(rootDir, 'share');
  fs.mkdirSync(home);
  const made = spawnSync(path.join(root, 'scripts', 'install-user'), [], {
    cwd: root,
    encoding: 'utf8',
    env: { ...process.env, HOME: home, XDG_DATA_HOME: dataHome, TAMWICK_BUILD: buildDir },
  });
  if (made.status !== 0) {
    throw new Error(`install-user failed (${made.status ?? made.signal}):\n${made.stdout}${made.stderr}`);
  }
  const appDir = path.join(dataHome, 'tamwick', 'app');
  return {
    root: rootDir,
    appDir,
    executable: path.join(appDir, 'tamwick-desktop'),
    launcher: path.join(home, '.local', 'bin', 'tamwick-desktop'),
    marker: path.join(appDir, 'tamwick-install.json'),
  };
}

/** The install marker of `installed`, read. */
export function markerOf(installed) {
  return JSON.parse(fs.readFileSync(installed.marker, 'utf8'));
}

export function sha256Of(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

/** Every entry under `dir` (not following links): its kind, mode and content or link target. */
export function treeOf(dir) {
  const tree = {};
  const walk = (at) => {
    for (const name of fs.readdirSync(at).sort()) {
      const full = path.join(at, name);
      const stat = fs.lstatSync(full);
      const key = path.relative(dir, full);
      if (stat.isSymbolicLink()) tree[key] = `link ${fs.readlinkSync(full)}`;
      else if (stat.isDirectory()) {
        tree[key] = `dir ${(stat.mode & 0o7777).toString(8)}`;
        walk(full);
      } else if (stat.isFile()) tree[key] = `file ${(stat.mode & 0o7777).toString(8)} ${sha256Of(full)}`;
      else tree[key] = 'other';
    }
  };
  walk(dir);
  return tree;
}

/** The ids of the processes that run `executable` (as the file at that path is now). */
export function processesRunning(executable) {
  const target = fs.realpathSync(executable);
  return fs.readdirSync('/proc').filter((pid) => {
    if (!/^\d+$/.test(pid)) return false;
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`) === target;
    } catch {
      return false;
    }
  });
}
