// The main paths with the keyboard alone, in Chromium against the sandbox: inside each flow only
// page.keyboard acts (no clicks, no filling), so what the member cannot reach or press by key
// fails here. Opening a listing and favouriting it, signed out and signed in; the search chips
// by the arrow keys; the mall's product on show met in the order the window shows it; the
// publishing form filled in; signing in by SMS and going on from the screen's title.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { SEEDED_MEMBER_ID, SEEDED_PHONE, footerIdLine } from '../support/auth.mjs';
import { mallReady } from '../support/mall.mjs';
import { cardIds, marketDialog, marketNotice, marketReady, marketTexts, shownItemId } from '../support/market.mjs';
import { dialogOpen, formLoaded, formState } from '../support/publish.mjs';
import { waitFor } from '../support/processes.mjs';

const texts = marketTexts['zh-Hans'];

/** Page-side: what has the focus, described for the assertions. */
const focusedNow = () => {
  const element = document.activeElement;
  if (!element || element === document.body) return null;
  return {
    tag: element.tagName.toLowerCase(),
    className: typeof element.className === 'string' ? element.className : '',
    itemId: element.dataset.itemId ?? '',
    href: element.getAttribute('href') ?? '',
    label: element.getAttribute('aria-label') ?? '',
    inDialog: element.closest('[role="dialog"], [role="alertdialog"]') !== null,
  };
};

/**
 * Presses Tab (Shift+Tab with `back`) until the focused element matches `selector`; answers the
 * elements focused on the way, the last one included. Fails when `limit` presses do not get
 * there.
 */
async function tabTo(page, selector, { back = false, limit = 80 } = {}) {
  const visited = [];
  for (let press = 0; press < limit; press += 1) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    visited.push(await page.evaluate(focusedNow));
    if (await page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector)) return visited;
  }
  assert.fail(`${selector} not reached in ${limit} presses of Tab; last: ${JSON.stringify(visited.slice(-5))}`);
}

/**
 * Signs the seeded member in through the sign-in card on the screen shown, by keyboard: the
 * phone, the code button, then the code the sandbox sent, submitted with Enter.
 */
async function signInByKeyboard(page, sandbox) {
  await page.waitForSelector('.login-panel input[name="phone"]');
  await tabTo(page, '.login-panel input[name="phone"]');
  await page.keyboard.type(SEEDED_PHONE);
  await tabTo(page, '.login-code-button', { limit: 3 });
  // An earlier test may have signed in with this phone: wait for a code other than its own.
  const earlier = (await sandbox.control('GET', `/sandbox/sms/last?phone=${SEEDED_PHONE}`)).text;
  await page.keyboard.press('Enter');
  const sent = await waitFor(
    async () => {
      const answer = await sandbox.control('GET', `/sandbox/sms/last?phone=${SEEDED_PHONE}`);
      return answer.status === 200 && answer.text !== earlier && answer.json;
    },
    { what: `a code sent to ${SEEDED_PHONE}` },
  );
  await tabTo(page, '.login-panel input[name="code"]', { back: true, limit: 3 });
  await page.keyboard.type(sent.code);
  await page.keyboard.press('Enter');
  await page.waitForFunction(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, null, { timeout: 10000 });
}

const isFocused = (page, selector) =>
  page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);

/** The request to the market list whose keyword is `keyword`. */
const listRequestFor = (page, keyword) =>
  page.waitForRequest((request) => {
    const url = new URL(request.url());
    return url.pathname.endsWith('/used_home/items_list') && url.searchParams.get('keyword') === keyword;
  });

/** The text of the chip the search field names as active, or null. */
const activeChipText = `(() => {
  const id = document.querySelector('.search-field input').getAttribute('aria-activedescendant');
  return id ? document.getElementById(id)?.textContent.trim() ?? 'missing' : null;
})()`;

withApp({ browser: true, sandbox: true }, (app) => {
  describe('the market by keyboard', () => {
    it('tabs through the sidebar, then opens a listing from the list; signed out, a report asks in a box that Escape leaves open', async () => {
      const { page, context, errors } = await app.open('#/', { locale: 'zh-Hans' });
      await page.waitForFunction(marketReady);
      const ids = await page.evaluate(cardIds);

      const visited = await tabTo(page, '.market-card');
      // The sidebar comes first, its entries in their order, then the screen; Tab enters the
      // list once, on the listing on show (the first).
      const navHrefs = visited.filter((entry) => /\bnav-item\b/.test(entry.className)).map((entry) => entry.href);
      assert.deepEqual(navHrefs, ['#/', '#/community', '#/mall', '#/messages', '#/profile']);
      const lastNav = visited.findLastIndex((entry) => /\b(nav-item|publish-button)\b/.test(entry.className));
      const search = visited.findIndex((entry) => entry.tag === 'input');
      assert.ok(lastNav < search && search < visited.length - 1, 'the sidebar, then the search, then the list');
      assert.equal(visited.at(-1).itemId, ids[0]);
      // The arrows walk the list.
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal((await page.evaluate(focusedNow)).itemId, ids[2]);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
        (id) => document.querySelector('.market-detail .market-item')?.dataset.itemId === id,
        ids[2],
      );
      await page.waitForFunction(`${shownItemId} !== ''`);
      assert.match(await page.locator(`.market-card[data-item-id="${ids[2]}"]`).getAttribute('class'), /\bselected\b/);

      // One Tab stop for the whole list: the detail is a few presses away.
      await tabTo(page, '.market-favorite-button', { limit: 6 });
      await page.keyboard.press('Space');
      await page.waitForFunction(`${marketNotice} === ${JSON.stringify(texts.loginRequired)}`);
      await tabTo(page, '.market-report-button');
      await page.keyboard.press('Enter');
      await page.waitForFunction(`${marketDialog} !== null`);
      assert.deepEqual(await page.evaluate(marketDialog), { role: 'alertdialog', message: texts.loginRequired });
      // The box holds the focus: it starts on its button, Tab does not leave it, Escape does not close it.
      assert.equal((await page.evaluate(focusedNow)).inDialog, true);
      for (let press = 0; press < 4; press += 1) {
        await page.keyboard.press('Tab');
        assert.equal((await page.evaluate(focusedNow))?.inDialog, true);
      }
      await page.keyboard.press('Escape');
      await page.waitForTimeout(200);
      assert.notEqual(await page.evaluate(marketDialog), null);
      await page.keyboard.press('Enter');
      await page.waitForFunction(`${marketDialog} === null`);
      assert.equal(await isFocused(page, '.market-report-button'), true, 'the focus is back on the report button');
      assert.deepEqual(errors, []);
      await context.close();
    });

    it('reaches the search chips with the arrow keys and searches for one with Enter', async () => {
      const { page, context } = await app.open('#/', { locale: 'zh-Hans' });
      await page.waitForFunction(marketReady);
      await tabTo(page, '.search-field input');
      await page.waitForSelector('.search-suggestion-panel');

      const typed = listRequestFor(page, '旧雨伞');
      await page.keyboard.type('旧雨伞');
      await page.keyboard.press('Enter');
      await typed;
      await page.waitForSelector('.search-suggestion-panel', { state: 'detached' });

      // ArrowDown opens the panel again, then walks into the chips: the history first.
      await page.keyboard.press('ArrowDown');
      await page.waitForSelector('.search-suggestion-panel');
      assert.equal(await page.evaluate(activeChipText), null);
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(activeChipText), '旧雨伞');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      const suggestion = await page.evaluate(activeChipText);
      const suggestions = await page.locator('.search-recommendation-list [role="option"]').allTextContents();
      assert.equal(suggestion, suggestions[1].trim());
      assert.equal(await page.locator('.search-recommendation-list [role="option"].active').count(), 1);

      const picked = listRequestFor(page, suggestion);
      await page.keyboard.press('Enter');
      await picked;
      assert.equal(await page.locator('.search-field input').inputValue(), suggestion);
      await page.waitForSelector('.search-suggestion-panel', { state: 'detached' });
      assert.equal(await isFocused(page, '.search-field input'), true);

      // Escape steps back from the chips to the text; Tab leaves the field and the panel closes.
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(activeChipText), suggestion);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(activeChipText), null);
      assert.equal(await page.locator('.search-suggestion-panel').count(), 1);
      await page.keyboard.press('Tab');
      await page.waitForSelector('.search-suggestion-panel', { state: 'detached' });
      assert.equal(await isFocused(page, '.search-field input'), false);
      assert.deepEqual(
        await page.evaluate(() => JSON.parse(localStorage.getItem('tamwick.search.history.market-zh-Hans'))),
        [suggestion, '旧雨伞'],
      );
      await context.close();
    });
  });

  describe('the mall by keyboard', () => {
    it('meets the product on show where the window shows it: above the catalog at 800 px, right of it wider', async () => {
      const { page, context, errors } = await app.open('#/mall', { width: 800, height: 860, locale: 'zh-Hans' });
      await page.waitForFunction(mallReady);
      const isDetail = (entry) => /\bmall-quantity-minus\b/.test(entry.className);
      const isCard = (entry) => /\bproduct-card\b/.test(entry.className);
      const isNav = (entry) => /\bnav-item\b/.test(entry.className);

      // Above the catalog: from the top, Tab meets the detail before the search.
      const down = await tabTo(page, '.mall-catalog-panel .search-field input');
      assert.ok(down.some(isDetail), `the detail before the search: ${JSON.stringify(down)}`);

      // Beside it on the right: from the search, on through the grid to the detail, without
      // going round the page.
      await page.setViewportSize({ width: 1360, height: 860 });
      await page.waitForFunction(() => document.querySelector('.mall-catalog-layout > :last-child.mall-detail'));
      const across = await tabTo(page, '.mall-detail .mall-quantity-minus', { limit: 30 });
      assert.ok(across.some(isCard), `the grid before the detail: ${JSON.stringify(across)}`);
      assert.equal(across.some(isNav), false, 'reached without going round the page');
      assert.deepEqual(errors, []);
      await context.close();
    });
  });

  // One sign-in for the file: the sandbox sends a phone one code at a time.
  it('signs in by SMS and goes on from the title, fills the publishing form (Escape leaves it open, Tab stays inside), then favourites a listing', async () => {
    const { page, context, errors } = await app.open('#/profile', { locale: 'zh-Hans' });
    await signInByKeyboard(page, app.sandbox);
    // The card goes with the control that had the focus: the keyboard goes on from the title of
    // the screen in its place, not from the top of the page.
    await page.waitForFunction(() => document.activeElement?.matches('.profile-view h1'), null, { timeout: 5000 });
    await tabTo(page, '.publish-button', { back: true });
    await page.keyboard.press('Enter');
    await page.waitForFunction(dialogOpen);
    await page.waitForFunction(formLoaded);
    assert.equal(await isFocused(page, '.publish-title'), true, 'the title takes the focus');

    await page.keyboard.type('九成新折叠自行车');
    await page.keyboard.press('Tab');
    assert.equal(await isFocused(page, '.publish-description'), true);
    await page.keyboard.type('通勤用，车况良好。');
    await tabTo(page, '.publish-category-fields select', { limit: 3 });
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(`${formState}.categories[0] !== ''`);
    // The selects are disabled while the next level loads; the chosen one has the focus again after.
    await page.waitForFunction(() => document.activeElement?.matches('.publish-category-fields select:not(:disabled)'));
    await tabTo(page, '.publish-price', { limit: 6 });
    await page.keyboard.type('120');
    await tabTo(page, '.region-city', { limit: 3 });
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(`${formState}.city !== ''`);
    // The photo picker's file input is in the Tab order.
    await tabTo(page, '.publish-photo-input', { limit: 4 });

    await page.keyboard.press('Escape');
    await page.waitForTimeout(200);
    const state = await page.evaluate(formState);
    assert.ok(state, 'the dialog is still open');
    assert.equal(state.title, '九成新折叠自行车');
    assert.equal(state.description, '通勤用，车况良好。');
    assert.equal(state.price, '120');

    // Round the whole box twice: the focus never reaches the page behind it.
    for (let press = 0; press < 30; press += 1) {
      await page.keyboard.press('Tab');
      assert.equal((await page.evaluate(focusedNow))?.inDialog, true, `Tab ${press + 1} stays in the dialog`);
    }
    await tabTo(page, '.publish-form-dialog .dialog-header .icon-button', { limit: 20 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(`!(${dialogOpen})`);
    assert.equal(await isFocused(page, '.publish-button'), true, 'the focus is back on the publish button');

    // Back to the market through the navigation, which comes before the screen.
    await tabTo(page, '.main-nav .nav-item[href="#/"]', { back: true });
    await page.keyboard.press('Enter');
    await page.waitForFunction(marketReady);
    const ids = await page.evaluate(cardIds);
    await tabTo(page, '.market-card');
    await page.keyboard.press('ArrowDown');
    assert.equal((await page.evaluate(focusedNow)).itemId, ids[1]);
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      (id) => document.querySelector('.market-detail:not([aria-busy="true"]) .market-item')?.dataset.itemId === id,
      ids[1],
    );
    await tabTo(page, '.market-favorite-button', { limit: 6 });
    const before = await page.locator('.market-favorite-button').getAttribute('aria-pressed');
    await page.keyboard.press('Enter');
    const wanted = before === 'true' ? texts.favoriteRemoved : texts.favoriteAdded;
    await page.waitForFunction((text) => document.querySelector('.market-notice')?.textContent === text, wanted);
    assert.equal(await page.evaluate(marketNotice), wanted);
    assert.equal(
      await page.locator('.market-favorite-button').getAttribute('aria-pressed'),
      before === 'true' ? 'false' : 'true',
    );
    assert.deepEqual(errors, []);
    await context.close();
  });
});
