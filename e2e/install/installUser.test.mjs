// scripts/install-user into a temporary home: exactly the expected files, a second install
// replaces the first, --uninstall removes them all and leaves the member's data alone, and a
// folder the install did not make is never replaced or removed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from '../support/paths.mjs';
import { buildVersion, checkIcons, desktopId, iconFiles, run, runOk } from '../support/installs.mjs';

/** A temporary home with the member's data in it; XDG_DATA_HOME unset or inside the home. */
function makeHome(t, xdgData) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick home-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const data = xdgData ? path.join(home, xdgData) : path.join(home, '.local/share');
  const env = { ...process.env, HOME: home, TAMWICK_BUILD: buildDir };
  delete env.XDG_DATA_HOME;
  if (xdgData) env.XDG_DATA_HOME = data;
  const memberFile = path.join(data, 'com.tamwick.desktop/webview/cookies.sqlite');
  fs.mkdirSync(path.dirname(memberFile), { recursive: true });
  fs.writeFileSync(memberFile, 'the member session');
  return { home, data, env, memberFile };
}

/** Every file and link under the home, relative to it (folders left out). */
function listing(home) {
  return fs
    .readdirSync(home, { recursive: true })
    .filter((name) => !fs.lstatSync(path.join(home, name)).isDirectory())
    .sort();
}

/** The contents of every file under a folder, for byte-for-byte comparisons. */
function snapshot(dir) {
  return Object.fromEntries(
    fs
      .readdirSync(dir, { recursive: true })
      .sort()
      .map((name) => {
        const file = path.join(dir, name);
        return [name, fs.lstatSync(file).isFile() ? fs.readFileSync(file, 'hex') : 'folder'];
      }),
  );
}

const installUser = (env, ...args) => run('scripts/install-user', args, { env });

for (const xdgData of [undefined, 'xdg data']) {
  test(`install, reinstall and uninstall with XDG_DATA_HOME ${xdgData ? 'set' : 'unset'}`, (t) => {
    const { home, data, env, memberFile } = makeHome(t, xdgData);
    const rel = (file) => path.relative(home, path.join(data, file));
    const app = path.join(data, 'tamwick/app');
    const launcher = path.join(home, '.local/bin/tamwick-desktop');
    const expected = [
      rel('com.tamwick.desktop/webview/cookies.sqlite'),
      rel('tamwick/app/tamwick-desktop'),
      rel('tamwick/app/tamwick-install.json'),
      '.local/bin/tamwick-desktop',
      rel(`applications/${desktopId}.desktop`),
      ...iconFiles.map((icon) => rel(`icons/hicolor/${icon}`)),
    ].sort();

    runOk('scripts/install-user', [], { env });
    assert.deepEqual(listing(home), expected);
    assert.equal(fs.readlinkSync(launcher), path.join(app, 'tamwick-desktop'));
    const marker = JSON.parse(fs.readFileSync(path.join(app, 'tamwick-install.json'), 'utf8'));
    assert.deepEqual(marker, {
      format: 1,
      app: 'tamwick-desktop',
      version: buildVersion(),
      install: 'user',
      files: ['tamwick-desktop'],
    });
    const entry = path.join(data, `applications/${desktopId}.desktop`);
    runOk('desktop-file-validate', [entry]);
    // The home's name holds a space: the launcher is one quoted argument.
    assert.ok(fs.readFileSync(entry, 'utf8').split('\n').includes(`Exec="${launcher}"`));
    checkIcons(assert, path.join(data, 'icons/hicolor'));

    runOk('scripts/install-user', [], { env });
    assert.deepEqual(listing(home), expected);

    runOk('scripts/install-user', ['--uninstall'], { env });
    assert.deepEqual(listing(home), [path.relative(home, memberFile)]);
    assert.equal(fs.readFileSync(memberFile, 'utf8'), 'the member session');
  });
}

test('a folder the install did not make is neither replaced nor removed', (t) => {
  const { home, data, env } = makeHome(t);
  const app = path.join(data, 'tamwick/app');
  fs.mkdirSync(app, { recursive: true });
  fs.writeFileSync(path.join(app, 'notes.txt'), 'not ours');
  const before = snapshot(home);

  for (const args of [[], ['--uninstall']]) {
    const { status, output } = installUser(env, ...args);
    assert.equal(status, 1, output);
    assert.match(output, /was not made by this install/);
    assert.deepEqual(snapshot(home), before);
  }
});
