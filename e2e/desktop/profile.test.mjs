// The profile page in the real app against the sandbox: the counters of a summary whose numbers
// come as text, favourites removed in the member tools that its counter opens, and signing out
// from the page's menu, which empties the vault for good — in Chinese and in Korean.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { counterValue, dialogName, modeShown, toolsNotice, toolsTexts } from '../support/memberTools.mjs';
import { waitFor } from '../support/processes.mjs';
import { FAVORITES_MEMBER_ID, FAVORITES_PHONE } from '../support/profile.mjs';
import { signInLabel } from '../support/texts.mjs';

const TEXTS = {
  'zh-Hans': { title: '我的', balance: '¥12,345.60', signOut: '退出登录' },
  ko: { title: '내 정보', balance: 'CN¥12,345.60', signOut: '로그아웃' },
};

const counterValues = `Array.from(document.querySelectorAll('.profile-counter .profile-counter-value'), (value) => value.innerText)`;
const footerName = `document.querySelector('.sidebar-footer .account strong').innerText`;
const orderCounts = `Array.from(document.querySelectorAll('.profile-order-state strong'), (count) => count.innerText)`;
/** The favourites the member tools list, as "type:id". */
const favoriteKeys = `Array.from(document.querySelectorAll('.member-tools-favorite'), (entry) => entry.dataset.targetType + ':' + entry.dataset.targetId)`;
const favoriteRow = (key) => {
  const [type, id] = key.split(':');
  return `.member-tools-favorite[data-target-type="${type}"][data-target-id="${id}"]`;
};

withApp({ desktop: true, sandbox: true }, (app) => {
  async function openAt(hash, locale) {
    const session = await app.restart();
    if ((await session.execute('return document.documentElement.lang;')) !== locale) {
      await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
      await session.refresh();
      await shellReady(session);
    }
    await session.execute(`location.hash = arguments[0];`, hash);
    await session.waitUntil(`document.querySelector('.login-panel') || ${footerIdLine}`);
    return session;
  }

  /** Opens the favourites from their counter; answers what the dialog lists, asked afresh. */
  async function openFavorites(session) {
    await session.waitUntil(`!!document.querySelector('.profile-counters[aria-busy="false"]')`, { timeout: 10000 });
    await session.clickInView('.profile-counter[data-counter="favorites"]');
    await session.waitUntil(modeShown('favorites'), { timeout: 10000 });
    return session.execute(`return ${favoriteKeys};`);
  }

  async function closeDialog(session) {
    await (await session.find('.member-tools-dialog .dialog-header .icon-button')).click();
    await session.waitUntil(`${dialogName} === null`);
  }

  for (const [locale, removals] of [
    ['zh-Hans', ['local_life:5', 'product:7']],
    ['ko', ['life:4', 'used:40']],
  ]) {
    describe(`the profile page in ${locale}`, () => {
      it('shows the counters of a summary whose numbers are text, removes favourites, and signs out for good', async () => {
        const texts = TEXTS[locale];
        // Whatever an earlier test left, nobody is signed in.
        await invokeFromPage(app.session, 'clear_auth_session');
        let session = await openAt('#/profile', locale);
        // Signed out, the page keeps its own header and menu above the sign-in panel.
        await session.waitFor('.profile-view .login-panel');
        assert.equal(
          await session.execute(`return document.querySelector('.profile-header h1').innerText;`),
          texts.title,
        );
        assert.ok(await session.execute(`return Boolean(document.querySelector('.profile-menu-button'));`));

        // A code sent for an earlier test is past its resend cooldown (none sent yet answers 404).
        await app.sandbox.control('POST', '/sandbox/sms/age', { phone: FAVORITES_PHONE, seconds: 600 });
        await signInBySms(session, app.sandbox, FAVORITES_PHONE);
        await session.waitUntil(`${footerIdLine} === 'ID ${FAVORITES_MEMBER_ID}'`, { timeout: 10000 });

        await session.waitUntil(`${counterValues}[0] === ${JSON.stringify(texts.balance)}`, { timeout: 10000 });
        const counters = await session.execute(`return ${counterValues};`);
        assert.deepEqual(await session.execute(`return ${orderCounts};`), ['2', '1', '3', '5']);

        const before = await openFavorites(session);
        // A listing and a mall product that share an id are two favourites.
        assert.ok(before.includes('used:12') && before.includes('product:12'), before.join());
        for (const removal of removals) assert.ok(before.includes(removal), removal);
        assert.deepEqual(counters, [texts.balance, '1050', '3', String(before.length), '1024']);

        // Each one is removed with its own button, once the member has confirmed.
        const tools = toolsTexts[locale];
        for (const removal of removals) {
          await session.clickInView(`${favoriteRow(removal)} .member-tools-favorite-remove`);
          assert.equal(
            await waitFor(() => session.alertText().catch(() => null), { what: 'the confirmation box' }),
            tools.favoriteRemoveConfirm,
          );
          await session.acceptAlert();
          await session.waitUntil(
            `!document.querySelector(${JSON.stringify(favoriteRow(removal))}) && ${toolsNotice} === ${JSON.stringify(tools.favoriteRemoved)}`,
            { timeout: 10000 },
          );
        }
        const kept = before.filter((key) => !removals.includes(key));
        assert.deepEqual(await session.execute(`return ${favoriteKeys};`), kept);
        // The counter behind the dialog has been asked again and counts what the service keeps.
        await session.waitUntil(`${counterValue('favorites')} === '${kept.length}'`, { timeout: 10000 });
        // The service no longer lists them: after a reload of the page the dialog asks it afresh.
        await closeDialog(session);
        await session.refresh();
        await shellReady(session);
        await session.waitUntil(`${footerIdLine} === 'ID ${FAVORITES_MEMBER_ID}'`, { timeout: 10000 });
        assert.deepEqual(await openFavorites(session), kept);
        await closeDialog(session);

        // Signing out from the menu: the panel under the header, nobody in the footer, an empty vault.
        await (await session.find('.profile-menu-button')).click();
        const signOut = await session.waitFor('.profile-sign-out');
        assert.equal(await signOut.text(), texts.signOut);
        await signOut.click();
        await session.waitFor('.profile-view .login-panel');
        await session.waitUntil(`${footerName} === ${JSON.stringify(signInLabel[locale])}`);
        assert.deepEqual(await invokeFromPage(session, 'load_auth_session'), { ok: true, value: null });

        session = await openAt('#/profile', locale);
        await session.waitFor('.profile-view .login-panel');
        assert.equal(await session.execute(`return ${footerName};`), signInLabel[locale]);
      });
    });
  }
});
