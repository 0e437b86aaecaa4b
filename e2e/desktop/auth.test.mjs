// Signing in inside the real app, against the sandbox, with the session kept in a real
// Secret Service across restarts of the process.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { signInLabel, smsSendFailed } from '../support/texts.mjs';

withApp({ desktop: true, sandbox: true }, (app) => {
  /** Starts the app anew at `hash` in `locale` and waits until the stored session has been looked up. */
  async function openAt(hash, locale) {
    const session = await app.restart();
    if (locale && (await session.execute('return document.documentElement.lang;')) !== locale) {
      await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
      await session.refresh();
      await shellReady(session);
    }
    await session.execute(`location.hash = arguments[0];`, hash);
    await session.waitUntil(`document.querySelector('.login-panel') || ${footerIdLine}`);
    return session;
  }

  describe('signing in', () => {
    it('removes a stored session that is not JSON and leaves nobody signed in', async () => {
      let session = await openAt('#/profile');
      const saved = await invokeFromPage(session, 'save_auth_session', { sessionJson: '{not json' });
      assert.deepEqual(saved, { ok: true, value: null });
      session = await openAt('#/profile');
      await session.waitFor('.login-panel');
      assert.match(
        await session.execute(`return document.querySelector('.sidebar-footer').innerText;`),
        new RegExp(signInLabel['zh-Hans']),
      );
      // The unreadable entry is gone from the credential store.
      assert.deepEqual(await invokeFromPage(session, 'load_auth_session'), { ok: true, value: null });
    });

    it('signs in by QR code approved on the phone, in Korean', async () => {
      const session = await openAt('#/messages', 'ko');
      const tabs = await session.findAll('.login-tabs [role="tab"]');
      await tabs[1].click();
      await session.waitFor('.qr-login-frame img');
      const pending = await app.sandbox.control('GET', '/sandbox/qr/pending');
      assert.equal(pending.status, 200);
      const approved = await app.sandbox.control('POST', '/sandbox/qr/approve', {
        ticket: pending.json.ticket,
        member_id: 10002,
      });
      assert.equal(approved.status, 200);
      await session.waitUntil(`${footerIdLine} === 'ID 10002'`, { timeout: 10000 });
      assert.equal(await session.execute(`return document.querySelector('.login-panel');`), null);
      assert.equal(
        await session.execute(`return document.querySelector('.sidebar-footer .account strong').innerText;`),
        '박성호',
      );
      // Sign out the way the profile screen will: forget the stored session.
      assert.deepEqual(await invokeFromPage(session, 'clear_auth_session'), { ok: true, value: null });
    });

    it('signs in by SMS in Chinese, shows service faults as messages, and stays signed in after a restart', async () => {
      let session = await openAt('#/orders', 'zh-Hans');
      await session.waitFor('.login-panel');
      // A broken answer from the service reaches the page as the client's error.
      await app.sandbox.control('POST', '/sandbox/fault', { method: 'desktop_auth/send_sms', html: true });
      await (await session.find('.login-panel input[name="phone"]')).type('13800138000');
      await (await session.find('.login-code-button')).click();
      await session.waitUntil(
        `document.querySelector('.login-error')?.innerText === ${JSON.stringify(smsSendFailed['zh-Hans'])}`,
      );
      await app.sandbox.control('DELETE', '/sandbox/fault');

      await signInBySms(session, app.sandbox, '13800138000');
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`, { timeout: 10000 });

      session = await openAt('#/orders');
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`);
      assert.equal(await session.execute(`return document.querySelector('.login-panel');`), null);
    });
  });
});
