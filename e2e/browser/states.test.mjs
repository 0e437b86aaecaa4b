// The look of states in Chromium against the sandbox: keyboard focus, disabled buttons, reduced
// motion, the icon rail's hidden labels, a theme switch under an open dialog and a picture that
// fails to load.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { SEEDED_PHONE } from '../support/auth.mjs';
import { navBadge } from '../support/chat.mjs';
import { feedReady } from '../support/community.mjs';
import { marketReady } from '../support/market.mjs';
import { waitFor } from '../support/processes.mjs';
import { signIn } from '../support/screenCatalogue.mjs';
import { navLabels } from '../support/texts.mjs';

// --brand (#12826c) mixed 35 % with transparency, as Chromium reports it.
const FOCUS_RING = 'color(srgb 0.0705882 0.509804 0.423529 / 0.35)';

/** The outline of the focused element and what it is. */
const focusLook = () => {
  const element = document.activeElement;
  const style = getComputedStyle(element);
  return {
    kind: element.closest('.search-box') ? 'search' : element.tagName,
    focusVisible: element.matches(':focus-visible'),
    outline:
      style.outlineStyle === 'none'
        ? 'none'
        : `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}, ${style.outlineOffset} off`,
  };
};

/** Holds every request to a service method whose path ends with `method` until `release()`. */
async function holdMethod(page, method) {
  const held = [];
  let released = false;
  await page.route(`**/v1/**/${method}*`, (route) => (released ? route.continue() : held.push(route)));
  return {
    count: () => held.length,
    async release() {
      released = true;
      await Promise.all(held.map((route) => route.continue()));
    },
  };
}

withApp({ browser: true, sandbox: true }, (app) => {
  describe('states', () => {
    it('rings links, buttons and selects reached by the keyboard, but not the search input', async () => {
      const { page, context } = await app.open('#/');
      await page.waitForFunction(marketReady);
      const looks = new Map();
      for (let step = 0; step < 60 && looks.size < 4; step += 1) {
        await page.keyboard.press('Tab');
        const look = await page.evaluate(focusLook);
        if (['A', 'BUTTON', 'SELECT', 'search'].includes(look.kind) && !looks.has(look.kind))
          looks.set(look.kind, look);
      }
      const ring = { focusVisible: true, outline: `solid 3px ${FOCUS_RING}, 2px off` };
      assert.deepEqual(Object.fromEntries(looks), {
        A: { kind: 'A', ...ring },
        BUTTON: { kind: 'BUTTON', ...ring },
        SELECT: { kind: 'SELECT', ...ring },
        search: { kind: 'search', focusVisible: true, outline: 'none' },
      });
      await context.close();
    });

    it("marks a focused sign-in input's frame, not the input", async () => {
      const { page, context } = await app.open('#/profile');
      const phone = page.locator('.login-panel input[name="phone"]');
      await phone.focus();
      const look = await phone.evaluate((input) => {
        const frame = getComputedStyle(input.closest('.login-input'));
        return { outline: getComputedStyle(input).outlineStyle, border: frame.borderColor, ring: frame.boxShadow };
      });
      assert.deepEqual(look, {
        outline: 'none',
        border: 'rgb(18, 130, 108)',
        ring: 'rgb(222, 243, 236) 0px 0px 0px 3px',
      });
      await context.close();
    });

    it('dims disabled buttons, with the own look of the refresh button and the sign-in submit', async () => {
      const { page, context } = await app.open('#/');
      await page.waitForFunction(marketReady);
      const look = (selector) =>
        page.locator(selector).evaluate((button) => {
          const style = getComputedStyle(button);
          return { disabled: button.disabled, opacity: style.opacity, cursor: style.cursor };
        });

      // The publishing dialog's submit waits for a filled form.
      await page.locator('.publish-button').click();
      assert.deepEqual(await look('.publish-form-dialog .publish-submit'), {
        disabled: true,
        opacity: '0.55',
        cursor: 'not-allowed',
      });
      await page.locator('.publish-form-dialog .dialog-header .icon-button').click();

      // The market's refresh button while its list is on its way.
      const list = await holdMethod(page, 'items_list');
      await page.locator('.market-view .channel-refresh-button').click();
      await waitFor(async () => list.count() > 0, { what: 'the held list request' });
      assert.deepEqual(await look('.market-view .channel-refresh-button'), {
        disabled: true,
        opacity: '0.62',
        cursor: 'not-allowed',
      });
      await list.release();

      // The sign-in submit while the service answers.
      const signingIn = await holdMethod(page, 'sms_login');
      await page.evaluate(() => (location.hash = '#/profile'));
      await page.locator('.login-panel input[name="phone"]').fill(SEEDED_PHONE);
      await page.locator('.login-panel input[name="code"]').fill('123456');
      await page.locator('.login-submit').click();
      await waitFor(async () => signingIn.count() > 0, { what: 'the held sign-in request' });
      assert.deepEqual(await look('.login-submit'), { disabled: true, opacity: '0.7', cursor: 'wait' });
      await signingIn.release();
      await context.close();
    });

    it('turns transitions and smooth scrolling off for reduced motion, but keeps spinners turning', async () => {
      const { page, context } = await app.open('#/');
      await page.waitForFunction(marketReady);
      // A card fades only as the pointer comes over it (the first one is selected).
      await page.locator('.market-card').nth(1).hover();
      const motion = () =>
        page.evaluate(() => ({
          card: getComputedStyle(document.querySelectorAll('.market-card')[1]).transitionDuration,
          scrolling: getComputedStyle(document.querySelector('.market-list-pane')).scrollBehavior,
        }));
      assert.deepEqual(await motion(), { card: '0.16s, 0.16s', scrolling: 'smooth' });

      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.deepEqual(await motion(), { card: '0s', scrolling: 'auto' });

      // The refresh icon turns while the list is on its way.
      const list = await holdMethod(page, 'items_list');
      await page.locator('.market-view .channel-refresh-button').click();
      const icon = page.locator('.market-view .channel-refresh-button svg.spin');
      await icon.waitFor();
      const turns = () =>
        icon.evaluate((svg) =>
          svg.getAnimations().map((a) => ({ name: a.animationName, state: a.playState, time: a.currentTime })),
        );
      const [first] = await turns();
      assert.deepEqual([first.name, first.state], ['rotate', 'running']);
      // It goes on turning: a frozen animation never gets there.
      await icon.evaluate(
        (svg, start) =>
          new Promise((resolve) => {
            const check = () =>
              svg.getAnimations()[0]?.currentTime > start + 200 ? resolve() : requestAnimationFrame(check);
            check();
          }),
        first.time,
      );
      await list.release();
      await context.close();
    });

    it('keeps the icon rail’s hidden labels as the entries’ names and shows the unread badge', async () => {
      const { page, context } = await app.open('#/', { width: 900 });
      await signIn(page, app.sandbox);
      await page.waitForFunction(`${navBadge} !== ''`);
      // Each entry keeps its label as its name (the title alone would name it too, but the
      // messages entry is then named by its count only).
      const count = (await page.evaluate(navBadge)).replace(/[+]/g, '\\+');
      for (const label of navLabels['zh-Hans']) {
        const link = page.getByRole('link', { name: new RegExp(`^${label}(\\s*${count})?$`) });
        assert.equal(await link.count(), 1, label);
        const box = await link.locator('.nav-label').boundingBox();
        assert.ok(box.width <= 1 && box.height <= 1, `${label}: ${JSON.stringify(box)}`);
      }
      assert.equal(
        await page.getByRole('link', { name: new RegExp(`^${navLabels['zh-Hans'][3]}\\s*${count}$`) }).count(),
        1,
      );
      const badge = await page.locator('.main-nav .badge').boundingBox();
      assert.ok(badge.width >= 20 && badge.height === 20, JSON.stringify(badge));
      assert.equal(await page.locator('.main-nav .badge').isVisible(), true);
      await context.close();
    });

    it('switches the theme under an open dialog without reloading', async () => {
      const { page, context } = await app.open('#/');
      await page.evaluate(() => (window.statesMarker = 'kept'));
      await page.locator('.publish-button').click();
      const title = page.locator('.publish-form-dialog .publish-title');
      await title.fill('旧书一箱');
      const background = () =>
        page.locator('.publish-form-dialog').evaluate((box) => getComputedStyle(box).backgroundColor);
      assert.equal(await background(), 'rgb(255, 255, 255)');

      await page.emulateMedia({ colorScheme: 'dark' });
      await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      assert.equal(await background(), 'rgb(19, 26, 23)');
      assert.equal(await page.evaluate(() => window.statesMarker), 'kept');
      assert.equal(await title.inputValue(), '旧书一箱');
      await context.close();
    });

    it("shows a board card's placeholder when its cover fails to load", async () => {
      const { page, context } = await app.open('#/');
      await page.route(/\.(png|jpe?g|webp|gif)(\?|$)/, (route) => route.fulfill({ status: 404, body: '' }));
      await page.evaluate(() => (location.hash = '#/community'));
      await page.waitForFunction(feedReady);
      // The first cover gives way to its placeholder of the cover's size, and no card shows a
      // broken picture.
      await page.waitForFunction(() => document.querySelector('.feed-card .feed-card-cover')?.tagName === 'SPAN');
      const cover = page.locator('.feed-card .feed-card-cover').first();
      assert.match(await cover.getAttribute('class'), /\bremote-image-placeholder\b/);
      const box = await cover.boundingBox();
      assert.deepEqual([Math.round(box.width), Math.round(box.height)], [118, 100]);
      assert.equal(await cover.evaluate((box) => getComputedStyle(box).backgroundColor), 'rgb(240, 244, 242)');
      await context.close();
    });
  });
});
