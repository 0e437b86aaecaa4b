// The shell in Chromium: both languages, both themes, the active entry, the icon rail.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { navLabels, signInLabel, themeBackground } from '../support/texts.mjs';

const navTexts = (page) => page.locator('.main-nav .nav-item').allInnerTexts();

withApp({ browser: true }, (app) => {
  describe('the shell', () => {
    for (const locale of ['zh-Hans', 'ko']) {
      for (const theme of ['light', 'dark']) {
        it(`renders in ${locale}, ${theme}`, async () => {
          const { page, context, errors } = await app.open('#/', { locale, colorScheme: theme });
          assert.deepEqual(
            (await navTexts(page)).map((t) => t.trim()),
            navLabels[locale],
          );
          assert.equal(await page.evaluate(() => document.documentElement.lang), locale);
          assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
          const background = await page.locator('.app-frame').evaluate((el) => getComputedStyle(el).backgroundColor);
          assert.equal(background, themeBackground[theme]);
          // Signed out: the footer invites to sign in.
          assert.match(await page.locator('.sidebar-footer').innerText(), new RegExp(signInLabel[locale]));
          // The update button belongs to the desktop host only.
          assert.equal(await page.locator('.sidebar-update-button').count(), 0);
          assert.deepEqual(errors, []);
          await context.close();
        });
      }
    }

    it('marks the active entry by route', async () => {
      const { page, context } = await app.open('#/');
      // Each route with what it shows and the entries marked active. Nobody is signed in, so a
      // member screen shows the sign-in card in its place; public and member routes alternate,
      // so that what each step waits for was not on the page before it.
      const signIn = '.main-content > .sign-in-required';
      const screen = (name) => `.main-content > .screen.${name}`;
      const cases = [
        ['#/community', screen('community-view'), ['community']],
        ['#/orders', `${screen('orders-view')} > .sign-in-required`, []],
        ['#/', screen('home-view'), ['home']],
        // The orders, profile, posts and settings screens show the sign-in card themselves, under
        // their own headers.
        ['#/profile', `${screen('profile-view')} > .sign-in-required`, ['profile']],
        ['#/mall', screen('mall-view'), ['mall']],
        ['#/profile/posts', `${screen('my-posts-view')} > .sign-in-required`, ['profile']],
        ['#/community', screen('community-view'), ['community']],
        ['#/profile/settings/unknown', `${screen('profile-settings-view')} > .sign-in-required`, ['profile']],
        ['#/', screen('home-view'), ['home']],
        ['#/messages', signIn, ['messages']],
      ];
      const keys = ['home', 'community', 'mall', 'messages', 'profile'];
      for (const [hash, shown, expected] of cases) {
        await page.evaluate((h) => (location.hash = h), hash);
        // The new route is in place: the router has rendered it, links included.
        await page.locator(shown).waitFor();
        const active = await page
          .locator('.main-nav .nav-item')
          .evaluateAll(
            (items, k) => items.map((el, i) => (el.classList.contains('active') ? k[i] : null)).filter(Boolean),
            keys,
          );
        assert.deepEqual(active, expected, hash);
      }
      await context.close();
    });

    it('folds the sidebar into an icon rail at 900 px', async () => {
      const { page, context } = await app.open('#/', { width: 900 });
      const width = await page.locator('.sidebar').evaluate((el) => el.getBoundingClientRect().width);
      assert.equal(Math.round(width), 76);
      assert.equal(await page.locator('.publish-button').isVisible(), false);
      assert.equal(await page.locator('.brand-copy').isVisible(), false);
      await context.close();
    });

    it('keeps the window frame from scrolling', async () => {
      const { page, context } = await app.open('#/', { width: 800, height: 620 });
      const offset = await page.evaluate(() => {
        window.scrollTo(500, 2000);
        return [window.scrollX, window.scrollY];
      });
      assert.deepEqual(offset, [0, 0]);
      await context.close();
    });
  });
});
