// The desktop update in the real window, against an installed copy of the app in a directory of
// the test's own and the sandbox publishing a newer version (built once per run).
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
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { installAppCopy, makeUpdatePackage, processesRunning, sha256Of, treeOf } from '../support/desktopUpdate.mjs';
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

  const startedAs = (version) => app.output().includes(`tamwick-desktop ${version}\n`);

  describe('the desktop update', () => {
    it('installs a newer signed release and comes back as it, with the member still signed in', async () => {
      const installed = installAppCopy();
      installs.push(installed);
      let session = await app.restart([], { binary: installed.executable });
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

      session = await app.restart([], { binary: installed.executable });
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
      const installed = installAppCopy();
      installs.push(installed);
      const untouched = treeOf(installed.root);

      await publish({ version: VERSION, notes: null, form: 'tampered' });
      let session = await openWithOffer(installed);
      assert.equal(await clickUpdate(session), `${updateTexts.available('1.0.2')}\n\n${updateTexts.installPrompt}`);
      await session.acceptAlert();
      const alert = await waitFor(() => session.alertText().catch(() => null), {
        timeout: 60000,
        what: 'the install to fail',
      });
      assert.equal(alert, updateTexts.installFailed);
      await session.acceptAlert();
      assert.deepEqual(treeOf(installed.root), untouched);

      // The other broken forms, through the command that the button calls. The hostile archives
      // carry a good signature, so they are refused only at their hostile entry.
      const refusals = [
        ['truncated', /signature does not match the package/],
        ['bad-signature', /signature does not match the package/],
        ['wrong-key', /signed with another key/],
        ['hostile-absolute', /^the update package is refused: \/tmp\/tamwick-hostile-absolute: /],
        ['hostile-parent', /^the update package is refused: \.\.\/tamwick-hostile-parent: /],
        ['hostile-symlink', /^the update package is refused: escape(\/tamwick-hostile-symlink)?: /],
        ['hostile-device', /^the update package is refused: tamwick-hostile-device: /],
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
  });
});
