// `make package`: the Debian package of the build, checked by Debian's own tools and against
// the list of what it must hold.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from '../support/paths.mjs';
import { buildVersion, checkIcons, desktopId, iconFiles, runOk, run } from '../support/installs.mjs';

const version = buildVersion();
const debVersion = version.replace('-', '~').replaceAll('-', '.');
const arch = runOk('dpkg', ['--print-architecture']).trim();
const deb = path.join(buildDir, 'package', `tamwick-desktop_${debVersion}_${arch}.deb`);

test.before(() => {
  fs.rmSync(deb, { force: true });
  runOk('scripts/make-package', [], { env: { ...process.env, TAMWICK_BUILD: buildDir } });
});

test('the package holds exactly the app, its link, entry, icons, metainfo and documents', () => {
  // "-rw-r--r-- root/root 1234 2026-12-16 06:00 ./usr/..." (symbolic links end "-> target").
  const entries = runOk('dpkg-deb', ['--contents', deb])
    .trim()
    .split('\n')
    .map((line) => {
      const [mode, owner, , , , ...rest] = line.split(/\s+/);
      return { mode, owner, name: rest.join(' ').replace(/^\.\//, '/') };
    });
  for (const entry of entries) assert.equal(entry.owner, 'root/root', entry.name);
  const files = entries
    .filter((entry) => !entry.mode.startsWith('d'))
    .map((entry) => `${entry.mode} ${entry.name}`)
    .sort();
  const expected = [
    '-rwxr-xr-x /usr/lib/tamwick/tamwick-desktop',
    '-rw-r--r-- /usr/lib/tamwick/tamwick-install.json',
    'lrwxrwxrwx /usr/bin/tamwick-desktop -> ../lib/tamwick/tamwick-desktop',
    `-rw-r--r-- /usr/share/applications/${desktopId}.desktop`,
    `-rw-r--r-- /usr/share/metainfo/${desktopId}.metainfo.xml`,
    '-rw-r--r-- /usr/share/man/man1/tamwick-desktop.1.gz',
    '-rw-r--r-- /usr/share/doc/tamwick-desktop/copyright',
    '-rw-r--r-- /usr/share/doc/tamwick-desktop/changelog.gz',
    ...iconFiles.map((icon) => `-rw-r--r-- /usr/share/icons/hicolor/${icon}`),
  ].sort();
  assert.deepEqual(files, expected);
  for (const entry of entries.filter((e) => e.mode.startsWith('d'))) {
    assert.equal(entry.mode, 'drwxr-xr-x', entry.name);
  }
});

test('the control data names the build version, the architecture and computed dependencies', () => {
  const field = (name) => runOk('dpkg-deb', ['--field', deb, name]).trim();
  assert.equal(field('Package'), 'tamwick-desktop');
  assert.equal(field('Version'), debVersion);
  assert.equal(field('Architecture'), arch);
  assert.match(field('Depends'), /\blibwebkit2gtk-4\.1-0\b/);
  assert.match(field('Depends'), /\blibc6 \(>= /);
});

test('its marker, entry, metainfo and icons pass their checks', (t) => {
  const tree = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-deb-'));
  t.after(() => fs.rmSync(tree, { recursive: true, force: true }));
  runOk('dpkg-deb', ['--extract', deb, tree]);

  const marker = JSON.parse(fs.readFileSync(path.join(tree, 'usr/lib/tamwick/tamwick-install.json'), 'utf8'));
  assert.deepEqual(marker, {
    format: 1,
    app: 'tamwick-desktop',
    version,
    install: 'debian',
    files: ['tamwick-desktop'],
  });

  const entry = path.join(tree, `usr/share/applications/${desktopId}.desktop`);
  runOk('desktop-file-validate', [entry]);
  const text = fs.readFileSync(entry, 'utf8');
  for (const line of [
    'Exec=tamwick-desktop',
    `Icon=${desktopId}`,
    // The window's class is the executable's name (the host pins the program name to it).
    'StartupWMClass=tamwick-desktop',
  ]) {
    assert.ok(text.split('\n').includes(line), line);
  }
  assert.match(text, /^Name\[zh_CN\]=.+$/m);
  assert.match(text, /^Name\[ko\]=.+$/m);
  assert.match(text, /^Categories=.+;$/m);

  runOk('appstreamcli', ['validate', '--no-net', path.join(tree, `usr/share/metainfo/${desktopId}.metainfo.xml`)]);
  checkIcons(assert, path.join(tree, 'usr/share/icons/hicolor'));

  const changelog = runOk('zcat', [path.join(tree, 'usr/share/doc/tamwick-desktop/changelog.gz')]);
  assert.match(changelog, new RegExp(`^tamwick-desktop \\(${debVersion.replace(/[.+~]/g, '\\$&')}\\) `));
});

test('lintian finds no error in the package', () => {
  const { status, output } = run('lintian', ['--tag-display-limit', '0', deb]);
  const errors = output.split('\n').filter((line) => line.startsWith('E: '));
  assert.deepEqual(errors, [], output);
  assert.equal(status, 0, output);
});
