// The member's settings in the real window against the sandbox: language and theme applied at
// once and kept over a restart, a refused notification save reverting the switch, feedback
// reaching support, in Chinese; the privacy policy handed to the system in Korean, a released
// block (the seller's listings back in the market), and an account deletion whose answer is lost
// and which the status check confirms, in Korean.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { chooseOption } from '../support/addresses.mjs';
import { SEEDED_MEMBER_ID, signInSeededMember } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { listedSellerIds, marketReady } from '../support/market.mjs';
import { waitFor } from '../support/processes.mjs';
import {
  MODERATING_MEMBER,
  SILENT_MEMBER,
  blockIds,
  deletedPanelShown,
  feedbackReceived,
  nobodySignedIn,
  notificationSwitch,
  openSettings,
  settingsError,
  settingsNotice,
  settingsTexts,
  settingsTitle,
  signInOnSettings,
  signOut,
} from '../support/settings.mjs';
import { themeBackground } from '../support/texts.mjs';

/** The member seller whom the moderating member blocked, by name. */
const BLOCKED_SELLER = '10004';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;

  /** The page's language, theme and background, and the choices the preferences show. */
  const appearance = () =>
    session.execute(`return {
      lang: document.documentElement.lang,
      theme: document.documentElement.dataset.theme,
      background: getComputedStyle(document.querySelector('.app-frame')).backgroundColor,
      title: ${settingsTitle},
      language: document.querySelector('.settings-language-select').value,
      themeMode: document.querySelector('.settings-theme-select').value,
    };`);

  /** Opens the market afresh; answers the seller ids of its first page's cards. */
  async function marketSellers() {
    await session.execute(`location.hash = '#/profile';`);
    await session.waitUntil(`!document.querySelector('.market-view')`);
    await session.execute(`location.hash = '#/';`);
    await session.waitUntil(marketReady, { timeout: 20000 });
    return listedSellerIds(session);
  }

  describe('in Chinese', () => {
    const texts = settingsTexts['zh-Hans'];

    before(async () => {
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('applies the language and theme chosen in settings at once and keeps them over a restart', async () => {
      await openSettings(session, 'preferences');
      assert.equal((await appearance()).title, texts.title);

      await chooseOption(session, '.settings-language-select', 'ko');
      await chooseOption(session, '.settings-theme-select', 'dark');
      const korean = {
        lang: 'ko',
        theme: 'dark',
        background: themeBackground.dark,
        title: settingsTexts.ko.title,
        language: 'ko',
        themeMode: 'dark',
      };
      await session.waitUntil(`${settingsTitle} === ${JSON.stringify(korean.title)}`);
      assert.deepEqual(await appearance(), korean);

      session = await app.restart();
      await openSettings(session, 'preferences');
      assert.deepEqual(await appearance(), korean);

      // And back, at once again.
      await chooseOption(session, '.settings-language-select', 'zh-Hans');
      await chooseOption(session, '.settings-theme-select', 'light');
      await session.waitUntil(`${settingsTitle} === ${JSON.stringify(texts.title)}`);
      assert.deepEqual(await appearance(), {
        lang: 'zh-Hans',
        theme: 'light',
        background: themeBackground.light,
        title: texts.title,
        language: 'zh-Hans',
        themeMode: 'light',
      });
    });

    it('reverts the notification switch when the service refuses the save, and keeps a saved one', async () => {
      await openSettings(session, 'notifications');
      assert.deepEqual(await session.execute(`return ${notificationSwitch};`), { on: true, enabled: true });

      const refused = await app.sandbox.control('POST', '/sandbox/settings/fail-next-save', {});
      assert.equal(refused.status, 200, refused.text);
      await (await session.find('.settings-notification-switch')).click();
      await session.waitUntil(`${settingsError} === ${JSON.stringify(texts.notificationFailed)}`);
      await session.waitUntil(`${notificationSwitch}.enabled`);
      assert.deepEqual(await session.execute(`return ${notificationSwitch};`), { on: true, enabled: true });
      assert.equal(await session.execute(`return ${settingsNotice};`), '');

      // The refused save stored nothing; the next one is kept by the service.
      await openSettings(session, 'preferences');
      await openSettings(session, 'notifications');
      assert.deepEqual(await session.execute(`return ${notificationSwitch};`), { on: true, enabled: true });
      await (await session.find('.settings-notification-switch')).click();
      await session.waitUntil(`${settingsNotice} === ${JSON.stringify(texts.notificationSaved)}`);
      assert.equal(await session.execute(`return ${settingsError};`), '');
      await openSettings(session, 'preferences');
      await openSettings(session, 'notifications');
      assert.deepEqual(await session.execute(`return ${notificationSwitch};`), { on: false, enabled: true });
    });

    it('sends the trimmed feedback to support and empties the draft', async () => {
      await openSettings(session, 'support');
      const send = '.settings-feedback-send';
      assert.equal(await session.execute(`return document.querySelector(arguments[0]).disabled;`, send), true);
      await session.execute(
        `const input = document.querySelector('.settings-feedback-input');
         input.value = arguments[0];
         input.dispatchEvent(new Event('input', { bubbles: true }));`,
        '  希望商城能显示门店营业时间。\n',
      );
      await session.waitUntil(`!document.querySelector(${JSON.stringify(send)}).disabled`);
      await (await session.find(send)).click();
      await session.waitUntil(`${settingsNotice} === ${JSON.stringify(texts.feedbackSent)}`);
      assert.equal(await session.execute(`return document.querySelector('.settings-feedback-input').value;`), '');

      const [latest] = await feedbackReceived(app.sandbox);
      assert.equal(latest.feedback, '希望商城能显示门店营业时间。');
      assert.equal(String(latest.member_id), SEEDED_MEMBER_ID);
    });
  });

  describe('in Korean', () => {
    const texts = settingsTexts.ko;

    before(async () => {
      session = await app.restart();
      await session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
      await session.refresh();
      await shellReady(session);
      await signOut(session);
      await signInOnSettings(session, app.sandbox, MODERATING_MEMBER);
    });

    it('hands the Korean privacy policy to the system', async () => {
      await openSettings(session, 'terms');
      const openedBefore = app.openedLinks().length;
      await (await session.find('.settings-document-button[data-document="privacy"]')).click();
      const expected = `${app.sandbox.origin}/v1/document/privacy?format=html&lang=ko`;
      await waitFor(() => app.openedLinks().length > openedBefore, { what: 'the link handed to the system' });
      assert.deepEqual(app.openedLinks().slice(openedBefore), [expected]);
      assert.equal(await session.execute(`return ${settingsError};`), '');
    });

    it('releases a block: the row goes, the service keeps it released, the seller is back in the market', async () => {
      assert.ok(!(await marketSellers()).includes(BLOCKED_SELLER));
      await openSettings(session, 'blocks');
      const rows = await session.execute(
        `return Array.from(document.querySelectorAll('.settings-block-row'), (row) => ({
           id: row.dataset.blockId, name: row.querySelector('.settings-block-name').textContent }));`,
      );
      assert.equal(rows.length, 2, JSON.stringify(rows));
      const released = rows.find((row) => row.name === '王师傅');
      assert.ok(released, JSON.stringify(rows));
      const kept = rows.filter((row) => row !== released).map((row) => row.id);

      await (
        await session.find(`.settings-block-row[data-block-id="${released.id}"] .settings-unblock-button`)
      ).click();
      await session.waitUntil(`JSON.stringify(${blockIds}) === ${JSON.stringify(JSON.stringify(kept))}`);
      assert.equal(await session.execute(`return ${settingsError};`), '');

      await openSettings(session, 'reports');
      await openSettings(session, 'blocks');
      assert.deepEqual(await session.execute(`return ${blockIds};`), kept);

      // The released seller's listings reach the member again.
      assert.ok((await marketSellers()).includes(BLOCKED_SELLER));
    });

    it('deletes the account when the answer is lost and the status check confirms it', async () => {
      await signOut(session);
      await signInOnSettings(session, app.sandbox, SILENT_MEMBER);
      // This member's notifications are off on the service.
      await openSettings(session, 'notifications');
      assert.deepEqual(await session.execute(`return ${notificationSwitch};`), { on: false, enabled: true });

      // The deletion happens, but its answer comes long after the client stopped waiting.
      const late = await app.sandbox.control('POST', '/sandbox/settings/deletion-answer', {
        mode: 'late',
        delay_ms: 60000,
      });
      assert.equal(late.status, 200, late.text);
      await openSettings(session, 'account-deletion');
      await (await session.find('.settings-deletion-start')).click();
      await session.waitFor('.account-deletion-dialog');
      const confirm = `document.querySelector('.settings-deletion-confirm')`;
      assert.equal(await session.execute(`return ${confirm}.disabled;`), true);
      await (await session.find('.settings-deletion-tick input')).click();
      await session.waitUntil(`!${confirm}.disabled`);
      await (await session.find('.settings-deletion-confirm')).click();

      // Sooner than the held answer: only the status check can have confirmed it.
      await session.waitUntil(deletedPanelShown, { timeout: 40000 });
      assert.equal(
        await session.execute(`return document.querySelector('.settings-deleted-panel h2').textContent;`),
        texts.deletedTitle,
      );
      assert.equal(await session.execute(`return !!document.querySelector('.account-deletion-dialog');`), false);
      await session.waitUntil(nobodySignedIn);
      assert.equal(await session.execute(`return ${deletedPanelShown};`), true);
      assert.deepEqual(await invokeFromPage(session, 'load_auth_session'), { ok: true, value: null });

      session = await app.restart();
      await session.execute(`location.hash = '#/profile/settings/preferences';`);
      await session.waitFor('.profile-settings-view .login-panel');
      assert.equal(await session.execute(`return ${nobodySignedIn};`), true);
      assert.deepEqual(await invokeFromPage(session, 'load_auth_session'), { ok: true, value: null });
    });
  });
});
