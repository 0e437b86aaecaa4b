// The desktop update in the real window, against a per-user install of the app made by
// scripts/install-user in a home of the test's own, and the sandbox publishing a newer version
// (built once per run).
//
// How the test sees the restart: the app runs as WebKitWebDriver's child and inherits its
// output. After a successful install the host replaces its own program with the new executable
// at the same path (same process, same arguments); the WebDriver session does not survive that,
// since its connection belonged to the old program. Every start of the host writes its version
// on standard error, so the driver's output shows "tamwick-desktop 1.0.2" once the very process
// that installed the update runs the new version. The test then quits it and opens the
// installed copy again under a new session, which shows the rest honestly: the executable on
// disk is the package's, it starts as 1.0.2, the member is still signed in (the session lives
// in the keyring, which an install leaves alone) and a check by hand finds nothing newer.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import {
  installForUser,
  makeUpdatePackage,
  markerOf,
  processesRunning,
  sha256Of,
  treeOf,
} from '../support/desktopUpdate.mjs';
import { waitFor } from '../support/processes.mjs';
import { updateTexts } from '../support/texts.mjs';

const VERSION = '1.0.2';
// Where the hostile package with an absolute path would write.
const ABSOLUTE_TARGET = '/tmp/tamwick-hostile-absolute';

let built;
before(() => {
  built = makeUpdatePackage(VERSION);
});

withApp({ desktop: true, sandbox: true }, (app) => {
  const installs = [];
  after(() => installs.forEach((installed) => fs.rmSync(installed.root, { recursive: true, force: true })));

  function install() {
    const installed = installForUser();
    installs.push(installed);
    return installed;
  }

  async function publish(body) {
    const published = await app.sandbox.control('POST', '/sandbox/desktop-update/publish', body);
    assert.equal(published.status, 200, published.text);
  }

  /** Opens the installed copy and waits until its start-up check has marked the offer. */
  async function openWithOffer(installed) {
    const session = await app.restart([], { binary: installed.executable });
    await session.waitFor('.sidebar-update-button.available .update-badge', { timeout: 30000 });
    return session;
  }

  /** Clicks the update button and answers the text of the confirmation it shows. */
  async function clickUpdate(session) {
    await (await session.find('.sidebar-update-button')).click();
    return waitFor(() => session.alertText().catch(() => null), { what: 'the confirmation' });
  }

  /** Accepts the confirmation and answers the text of the alert that follows the install. */
  async function confirmAndReadAlert(session) {
    await session.acceptAlert();
    const alert = await waitFor(() => session.alertText().catch(() => null), {
      timeout: 60000,
      what: 'the install to fail',
    });
    await session.acceptAlert();
    return alert;
  }

  const startedAs = (version) => app.output().includes(`tamwick-desktop ${version}\n`);

  describe('the desktop update', () => {
    it('installs a newer signed release over the per-user install and comes back as it, still signed in', async () => {
      const installed = install();
      assert.deepEqual(markerOf(installed), {
        format: 1,
        app: 'tamwick-desktop',
        version: '1.0.1',
        install: 'user',
        files: ['tamwick-desktop'],
      });
      // Started through the launcher link, as the member does.
      let session = await app.restart([], { binary: installed.launcher });
      assert.ok(startedAs('1.0.1'), app.output());
      await session.execute(`location.hash = '#/orders';`);
      await signInBySms(session, app.sandbox, '13800138000');
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`, { timeout: 10000 });

      await publish({ version: VERSION, notes: '  聊天消息更快送达。\n修复了购物车的数量显示。\n' });
      session = await openWithOffer(installed);
      assert.equal(
        await clickUpdate(session),
        `${updateTexts.available('1.0.2')}\n\n聊天消息更快送达。\n修复了购物车的数量显示。\n\n${updateTexts.installPrompt}`,
      );
      await session.acceptAlert();
      await waitFor(() => startedAs(VERSION), { timeout: 60000, what: 'the app to start again as 1.0.2' });
      assert.equal(sha256Of(installed.executable), sha256Of(built.executable));
      // The new folder names what it holds now; it is still the user's install.
      assert.deepEqual(markerOf(installed), {
        format: 1,
        app: 'tamwick-desktop',
        version: VERSION,
        install: 'user',
        files: ['tamwick-desktop'],
      });
      assert.deepEqual(fs.readdirSync(path.dirname(installed.appDir)), ['app']);

      session = await app.restart([], { binary: installed.launcher });
      assert.ok(startedAs(VERSION), app.output());
      // The process that restarted itself was ended with its session: one copy runs.
      assert.equal(processesRunning(installed.executable).length, 1);
      await session.execute(`location.hash = '#/orders';`);
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`, { timeout: 10000 });
      assert.equal(await session.execute(`return document.querySelector('.login-panel');`), null);
      // Its start-up check finds 1.0.2 no newer than itself: no dot, and a check by hand says so.
      await session.waitUntil(`!document.querySelector('.sidebar-update-button').disabled`);
      assert.equal(await session.execute(`return document.querySelector('.update-badge');`), null);
      assert.equal(await clickUpdate(session), updateTexts.latest);
      await session.acceptAlert();
    });

    it('refuses a tampered package with the alert, and no broken package changes the installed copy', async () => {
      fs.rmSync(ABSOLUTE_TARGET, { force: true });
      const installed = install();
      const untouched = treeOf(installed.root);

      await publish({ version: VERSION, notes: null, form: 'tampered' });
      let session = await openWithOffer(installed);
      assert.equal(await clickUpdate(session), `${updateTexts.available('1.0.2')}\n\n${updateTexts.installPrompt}`);
      assert.equal(await confirmAndReadAlert(session), updateTexts.installFailed);
      assert.deepEqual(treeOf(installed.root), untouched);

      // The other broken forms, through the command that the button calls. The hostile archives
      // carry a good signature, so they are refused only at their hostile entry; the packages
      // signed as another release are the real one, offered as 1.0.2.
      const vouches = "the update's signature does not vouch for this release: ";
      const refusals = [
        ['truncated', /signature does not match the package/],
        // Its signature bytes are damaged, and the signed comment covers them: refused at the offer.
        ['bad-signature', /trusted comment does not verify/],
        ['wrong-key', /signed with another key/],
        ['hostile-absolute', /^the update package is refused: \/tmp\/tamwick-hostile-absolute: /],
        ['hostile-parent', /^the update package is refused: \.\.\/tamwick-hostile-parent: /],
        ['hostile-symlink', /^the update package is refused: escape(\/tamwick-hostile-symlink)?: /],
        ['hostile-device', /^the update package is refused: tamwick-hostile-device: /],
        ['other-version', new RegExp(`^${vouches}it names version 2\\.0\\.0, the release JSON offers 1\\.0\\.2$`)],
        ['installed-version', new RegExp(`^${vouches}it names version 1\\.0\\.1, the release JSON offers 1\\.0\\.2$`)],
        ['older-version', new RegExp(`^${vouches}it names version 0\\.0\\.1, the release JSON offers 1\\.0\\.2$`)],
        ['other-platform', new RegExp(`^${vouches}it names platform linux-[a-z0-9_]+, this build is linux-`)],
      ];
      for (const [form, refusal] of refusals) {
        await publish({ version: VERSION, form });
        const answer = await invokeFromPage(session, 'install_desktop_update');
        assert.equal(answer.ok, false, `${form}: ${JSON.stringify(answer)}`);
        assert.match(answer.error, refusal, form);
        assert.deepEqual(treeOf(installed.root), untouched, form);
      }
      assert.equal(fs.existsSync(ABSOLUTE_TARGET), false);

      // The installed copy still starts, as the version it was.
      session = await app.restart([], { binary: installed.executable });
      assert.ok(startedAs('1.0.1') && !startedAs(VERSION), app.output());
    });

    it('replaces no folder without the install marker', async () => {
      const installed = install();
      fs.rmSync(installed.marker);
      const untouched = treeOf(installed.root);
      await publish({ version: VERSION, notes: null });
      const session = await openWithOffer(installed);
      const answer = await invokeFromPage(session, 'install_desktop_update');
      assert.equal(answer.ok, false, JSON.stringify(answer));
      assert.equal(
        answer.error,
        `the application's folder ${installed.appDir} holds no valid install marker, so the update does not replace it: there is no tamwick-install.json`,
      );
      assert.deepEqual(treeOf(installed.root), untouched);
    });

    it('leaves an install of the Debian package to the package manager, and says so', async () => {
      const installed = install();
      fs.writeFileSync(installed.marker, JSON.stringify({ ...markerOf(installed), install: 'debian' }));
      const untouched = treeOf(installed.root);
      await publish({ version: VERSION, notes: null });
      // The newer version is still offered; installing it is not the app's to do.
      const session = await openWithOffer(installed);
      assert.equal(await clickUpdate(session), `${updateTexts.available('1.0.2')}\n\n${updateTexts.installPrompt}`);
      assert.equal(await confirmAndReadAlert(session), updateTexts.packageManager);
      const answer = await invokeFromPage(session, 'install_desktop_update');
      assert.equal(answer.ok, false, JSON.stringify(answer));
      assert.match(answer.error, /^PACKAGE_MANAGER: /);
      assert.deepEqual(treeOf(installed.root), untouched);
    });

    it('runs one install at a time: a second call while one runs is refused, and changes nothing', async () => {
      const installed = install();
      const untouched = treeOf(installed.root);
      // A package cut short: the first install downloads it and then refuses it, so the app stays
      // as it is. The second call arrives while the first runs (the host takes calls in the order
      // the page sent them, and the first cannot answer before its downloads).
      await publish({ version: VERSION, notes: null, form: 'truncated' });
      const session = await openWithOffer(installed);
      const both = await session.executeAsync(
        `const install = () =>
           window.__TAMWICK_BRIDGE__.invoke('install_desktop_update', {}).then(
             (value) => ({ ok: true, value }),
             (error) => ({ ok: false, error: String(error?.message ?? error) }),
           );
         return await Promise.all([install(), install()]);`,
      );
      assert.equal(both.ok, true, both.error);
      const [first, second] = both.value;
      assert.deepEqual(second, {
        ok: false,
        error: 'an update is already being installed; this install was not started',
      });
      assert.equal(first.ok, false, JSON.stringify(first));
      assert.match(first.error, /signature does not match the package/);
      assert.deepEqual(treeOf(installed.root), untouched);
      // Once the first has answered, the next install may run.
      const again = await invokeFromPage(session, 'install_desktop_update');
      assert.match(again.error ?? '', /signature does not match the package/, JSON.stringify(again));
    });
  });
});

describe('make-update-package', () => {
  it('signs the real package with another key, but none of the broken test forms', () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-other-key-'));
    try {
      const key = path.join(out, 'key');
      const made = spawnSync('minisign', ['-G', '-W', '-p', `${key}.pub`, '-s', key], { encoding: 'utf8' });
      assert.equal(made.status, 0, made.stderr);
      const { output } = makeUpdatePackage(VERSION, ['--key', key, '--out', path.join(out, 'updates')]);
      const release = path.join(out, 'updates', VERSION);
      assert.deepEqual(fs.readdirSync(release).sort(), [
        'tamwick-desktop.tar.gz',
        'tamwick-desktop.tar.gz.minisig',
        'update.json',
      ]);
      assert.match(output, /is not the development key: no broken test forms are made/);
      const verified = spawnSync(
        'minisign',
        ['-V', '-p', `${key}.pub`, '-m', path.join(release, 'tamwick-desktop.tar.gz')],
        { encoding: 'utf8' },
      );
      assert.equal(verified.status, 0, verified.stderr);
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  });
});
