// The second-hand market in Chromium against the sandbox: browsing in both languages, sorting,
// categories, searching and endless paging; a listing with its photos and video; and, signed
// out, the member actions asking for sign-in.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import {
  addGeneratedListings,
  allCardIds,
  cardCount,
  marketDialog,
  marketNotice,
  marketReady,
  marketTexts,
  listedCount,
  scrollListToEnd,
  shownItemId,
} from '../support/market.mjs';

const texts = marketTexts['zh-Hans'];

/** The request to items_list whose query passes `test`. */
function listRequest(page, test) {
  return page.waitForRequest((request) => {
    const url = new URL(request.url());
    return url.pathname.endsWith('/used_home/items_list') && test(url.searchParams);
  });
}

const listSettled = `!document.querySelector('.market-view .channel-refresh-button:disabled') && ${shownItemId} !== ''`;

withApp({ browser: true, sandbox: true }, (app) => {
  for (const locale of ['zh-Hans', 'ko']) {
    it(`opens on the market in ${locale} with the first page and the first listing`, async () => {
      const { page, context, errors } = await app.open('#/', { locale });
      await page.waitForFunction(marketReady);
      assert.equal(await page.locator('.market-view h1').innerText(), marketTexts[locale].title);
      assert.equal((await page.locator('.market-count').innerText()).trim(), marketTexts[locale].count(30));
      assert.equal(await page.locator('.category-row button').first().innerText(), marketTexts[locale].all);
      const ids = await page.evaluate(allCardIds);
      assert.equal(ids.length, 30);
      assert.equal(await page.evaluate(shownItemId), ids[0]);
      assert.match(await page.locator('.market-card').first().getAttribute('class'), /\bselected\b/);
      await page.screenshot({ path: `/tmp/market-${locale}.png` });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  describe('browsing', () => {
    it('sorts by price, narrows by category and finds a listing by its title', async () => {
      const { page, context } = await app.open('#/', { locale: 'zh-Hans' });
      await page.waitForFunction(marketReady);

      const sorted = listRequest(page, (query) => query.get('sort') === 'price_asc');
      await page.locator('.market-sort').selectOption('price_asc');
      await sorted;
      await page.waitForFunction(listSettled);
      // textContent: cards off screen are not laid out, and their innerText is empty.
      const prices = (await page.locator('.market-card-price').allTextContents()).map((text) =>
        Number(text.replace(/[^\d]/g, '')),
      );
      assert.ok(prices.length > 1);
      assert.deepEqual(
        prices,
        [...prices].sort((a, b) => a - b),
      );

      const chip = page.locator('.category-row button').nth(1);
      const categoryId = await chip.getAttribute('data-category-id');
      const filtered = listRequest(page, (query) => query.get('gc_id') === categoryId);
      await chip.click();
      await filtered;
      await page.waitForFunction(
        (id) =>
          document.querySelector('.category-row button.active')?.dataset.categoryId === id &&
          !document.querySelector('.market-view .channel-refresh-button:disabled'),
        categoryId,
      );
      assert.notEqual(await page.evaluate(listedCount), 30);

      await page.locator('.category-row button').first().click();
      await page.waitForFunction(`${listedCount} === 30 && ${listSettled}`);
      const cards = page.locator('.market-card');
      let wanted = null;
      const drawn = await cards.count();
      for (let index = 5; index < drawn && !wanted; index += 1) {
        const title = (await cards.nth(index).locator('.market-card-title').textContent()).trim();
        if (title !== '') wanted = { id: await cards.nth(index).getAttribute('data-item-id'), title };
      }
      assert.ok(wanted, 'a listing with a title');
      const searched = listRequest(page, (query) => query.get('keyword') === wanted.title);
      const input = page.locator('.search-field input');
      await input.fill(wanted.title);
      await input.press('Enter');
      await searched;
      await page.waitForFunction(
        (id) =>
          !document.querySelector('.market-view .channel-refresh-button:disabled') &&
          document.querySelector(`.market-card[data-item-id="${id}"]`),
        wanted.id,
      );
      await context.close();
    });

    it('pages on as the list is scrolled, each listing once', async () => {
      await addGeneratedListings(app.sandbox, 90);
      const { page, context } = await app.open('#/', { locale: 'zh-Hans' });
      await page.waitForFunction(marketReady);
      for (const shown of [60, 90]) {
        await page.evaluate(scrollListToEnd);
        await page.waitForFunction(`${listedCount} >= ${shown}`);
      }
      const ids = await page.evaluate(allCardIds);
      assert.equal(ids.length, 90);
      assert.equal(new Set(ids).size, 90);
      assert.equal((await page.locator('.market-count').innerText()).trim(), texts.count(90));
      await context.close();
    });
  });

  it('shows a listing with its photos and plays its video', async () => {
    const { page, context, errors } = await app.open('#/', { locale: 'zh-Hans' });
    await page.waitForFunction(marketReady);
    const card = page
      .locator('.market-card')
      .filter({ has: page.locator('.market-card-videos') })
      .filter({
        has: page.locator('.market-card-photos'),
      });
    // Scrolled to, as cards far from view are not in the document.
    for (let view = 0; view < 10 && (await card.count()) === 0; view += 1) {
      await page
        .locator('.market-list-pane')
        .evaluate((pane) => pane.scrollBy({ top: pane.clientHeight, behavior: 'instant' }));
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    }
    assert.ok((await card.count()) > 0, 'a listing with photos and a video');
    const id = await card.first().getAttribute('data-item-id');
    await card.first().click();
    await page.waitForFunction((want) => {
      const item = document.querySelector('.market-detail:not([aria-busy="true"]) .market-item');
      return item?.dataset.itemId === want;
    }, id);
    const labels = await page
      .locator('.market-thumbnail')
      .evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label')));
    const photos = labels.filter((label) => label.endsWith('张图片'));
    assert.ok(photos.length > 1);
    assert.deepEqual(
      photos,
      photos.map((_, index) => `${index + 1} 张图片`),
    );
    assert.equal(labels.at(-1), '1 个视频');
    await page.waitForFunction(() => {
      const image = document.querySelector('.market-media-image');
      return image?.complete && image.naturalWidth > 0;
    });

    await page.locator('.market-thumbnail-video').click();
    await page.waitForFunction(() => (document.querySelector('.market-media-video')?.readyState ?? 0) >= 1);
    assert.equal(await page.locator('.market-thumbnail.active').getAttribute('aria-label'), '1 个视频');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('asks a guest to sign in: the favourite by a notice, the other actions by a dialog too', async () => {
    const { page, context } = await app.open('#/', { locale: 'zh-Hans' });
    await page.waitForFunction(marketReady);
    await page.locator('.market-favorite-button').click();
    await page.waitForFunction(`${marketNotice} === ${JSON.stringify(texts.loginRequired)}`);
    assert.equal(await page.evaluate(marketDialog), null);
    for (const button of ['.market-report-button', '.market-block-button', '.market-chat-button']) {
      await page.locator(button).click();
      await page.waitForFunction(`${marketDialog} !== null`);
      assert.deepEqual(await page.evaluate(marketDialog), { role: 'alertdialog', message: texts.loginRequired });
      await page.getByRole('alertdialog').getByRole('button', { name: '关闭' }).click();
      await page.waitForFunction(`${marketDialog} === null`);
    }
    assert.equal(new URL(page.url()).hash, '#/');
    await context.close();
  });

  it('keeps only the listings near view in the document, while the keys still reach every one', async () => {
    await addGeneratedListings(app.sandbox, 240);
    const { page, context, errors } = await app.open('#/', { locale: 'zh-Hans' });
    await page.waitForFunction(marketReady);
    // Paged in to the end of the list.
    while (await page.evaluate(`Boolean(document.querySelector('.market-view .load-more'))`)) {
      const before = await page.evaluate(listedCount);
      await page.evaluate(scrollListToEnd);
      await page.waitForFunction(`${listedCount} > ${before} || !document.querySelector('.market-view .load-more')`);
    }
    const ids = await page.evaluate(allCardIds);
    assert.ok(ids.length >= 300, `${ids.length} listings`);
    assert.equal(ids.length, await page.evaluate(listedCount));
    assert.equal(new Set(ids).size, ids.length);
    const inDocument = await page.evaluate(cardCount);
    assert.ok(inDocument < ids.length / 2, `${inDocument} of ${ids.length} cards in the document`);

    // End, Home and the arrows across blocks left out of the document a moment before.
    const focused = `document.activeElement?.dataset.itemId ?? ''`;
    await page.locator('.market-card').first().focus();
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(focused), ids.at(-1));
    for (let step = 0; step < 31; step += 1) await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(focused), ids.at(-32));
    await page.keyboard.press('Home');
    assert.equal(await page.evaluate(focused), ids[0]);
    // Blocks come into the document ahead of the view: the first block wholly below it is drawn.
    await page.waitForFunction(() => {
      const bottom = document.querySelector('.market-list-pane').getBoundingClientRect().bottom;
      const below = Array.from(document.querySelectorAll('.market-list .list-block')).find(
        (block) => block.getBoundingClientRect().top >= bottom,
      );
      return Boolean(below?.querySelector('.market-card'));
    });
    for (let step = 0; step < 45; step += 1) await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(focused), ids[45]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
