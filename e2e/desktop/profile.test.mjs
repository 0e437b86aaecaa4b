// The profile page in the real app against the sandbox: the counters of a summary whose numbers
// come as text, favourites removed through the page's own module, and signing out from the
// page's menu, which empties the vault for good — in Chinese and in Korean.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { FAVORITES_MEMBER_ID, FAVORITES_PHONE, profileApiScript } from '../support/profile.mjs';
import { signInLabel } from '../support/texts.mjs';

const TEXTS = {
  'zh-Hans': { title: '我的', balance: '¥12,345.60', signOut: '退出登录' },
  ko: { title: '내 정보', balance: 'CN¥12,345.60', signOut: '로그아웃' },
};

const counterValues = `Array.from(document.querySelectorAll('.profile-counter .profile-counter-value'), (value) => value.innerText)`;
const footerName = `document.querySelector('.sidebar-footer .account strong').innerText`;
const orderCounts = `Array.from(document.querySelectorAll('.profile-order-state strong'), (count) => count.innerText)`;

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

  /** Runs the page's favourites module in the page as the signed-in member; answers its result. */
  async function favoritesCall(session, body, ...args) {
    const stored = await invokeFromPage(session, 'load_auth_session');
    assert.equal(stored.ok, true, stored.error);
    const { token } = JSON.parse(stored.value);
    const answer = await session.executeAsync(
      `${await profileApiScript()}
       profileApi.setApiToken(arguments[0]);
       ${body}`,
      token,
      ...args,
    );
    assert.equal(answer.ok, true, answer.error);
    return answer.value;
  }

  const keysOf = (page) => page.entries.map((entry) => `${entry.targetType}:${entry.targetId}`);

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

        const before = await favoritesCall(session, `return await profileApi.fetchFavorites(arguments[1]);`, locale);
        // A listing and a mall product that share an id are two favourites.
        assert.ok(keysOf(before).includes('used:12') && keysOf(before).includes('product:12'), keysOf(before).join());
        for (const removal of removals) assert.ok(keysOf(before).includes(removal), removal);

        await session.waitUntil(`${counterValues}[0] === ${JSON.stringify(texts.balance)}`, { timeout: 10000 });
        assert.deepEqual(await session.execute(`return ${counterValues};`), [
          texts.balance,
          '1050',
          '3',
          String(before.entries.length),
          '1024',
        ]);
        assert.deepEqual(await session.execute(`return ${orderCounts};`), ['2', '1', '3', '5']);

        const after = await favoritesCall(
          session,
          `const [removals, locale] = [arguments[1], arguments[2]];
           const before = await profileApi.fetchFavorites(locale);
           for (const key of removals) {
             await profileApi.removeFavorite(before.entries.find((entry) => entry.targetType + ':' + entry.targetId === key));
           }
           return await profileApi.fetchFavorites(locale);`,
          removals,
          locale,
        );
        for (const removal of removals) assert.ok(!keysOf(after).includes(removal), removal);
        assert.equal(after.entries.length, before.entries.length - removals.length);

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
