// The mall's catalog in Chromium against the sandbox, signed out: browsing by category,
// searching, paging on as the catalog scrolls, and a product opened with its photos; in Chinese
// and in Korean.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { withApp } from '../support/app.mjs';
import {
  cardCount,
  cardIds,
  mallReady,
  mallSettled,
  mallTexts,
  scrollCatalogToEnd,
  shownProductId,
} from '../support/mall.mjs';

const HANGUL = /[\uAC00-\uD7AF]/;

/** The request to items/items_list whose query passes `test`. */
function listRequest(page, test) {
  return page.waitForRequest((request) => {
    const url = new URL(request.url());
    return url.pathname.endsWith('/items/items_list') && test(url.searchParams);
  });
}

withApp({ browser: true, sandbox: true }, (app) => {
  for (const locale of ['zh-Hans', 'ko']) {
    const texts = mallTexts[locale];

    it(`browses the catalog in ${locale}: categories, search, pages and a product`, async () => {
      const { page, context, errors } = await app.open('#/mall', { locale });
      await page.waitForFunction(mallReady);
      assert.equal(await page.locator('.mall-view h1').innerText(), texts.title);
      assert.equal(await page.locator('.mall-tab-catalog').innerText(), texts.catalog);
      const chips = page.locator('.mall-categories button');
      assert.equal(await chips.first().innerText(), texts.all);
      assert.match(await chips.first().getAttribute('class'), /\bactive\b/);
      assert.ok((await chips.count()) > 2, 'categories beside "all"');
      assert.equal(await page.evaluate(cardCount), 24);
      const firstIds = await page.evaluate(cardIds);
      assert.equal(await page.evaluate(shownProductId), firstIds[0]);
      assert.match(await page.locator('.product-card').first().getAttribute('class'), /\bselected\b/);
      const names = (await page.locator('.product-card-title').allTextContents()).join('');
      // Chinese shows no Korean script; Korean shows the Korean halves of the names.
      assert.equal(HANGUL.test(names), locale === 'ko');
      await page.screenshot({ path: `/tmp/mall-${locale}.png` });

      // A category: its products only, and the first of them on show.
      const chip = chips.nth(1);
      const categoryId = await chip.getAttribute('data-category-id');
      const filtered = listRequest(page, (query) => query.get('gc_id') === categoryId && query.get('curpage') === '1');
      await chip.click();
      await filtered;
      await page.waitForFunction(
        (id) => document.querySelector('.mall-categories button.active')?.dataset.categoryId === id,
        categoryId,
      );
      await page.waitForFunction(`${mallSettled} && ${shownProductId} === (${cardIds})[0]`);
      const inCategory = await page.evaluate(cardIds);
      assert.ok(
        inCategory.length > 0 && inCategory.length < 24,
        `a few products in the category, not ${inCategory.length}`,
      );

      // Search for a product by its title, among all categories.
      await chips.first().click();
      await page.waitForFunction(`${mallReady} && ${cardCount} === 24`);
      const wanted = page.locator('.product-card').nth(5);
      const wantedId = await wanted.getAttribute('data-product-id');
      const title = (await wanted.locator('.product-card-title').textContent()).trim();
      const searched = listRequest(page, (query) => query.get('keyword') === title && query.get('locale') === locale);
      const input = page.locator('.search-field input');
      await input.fill(title);
      await input.press('Enter');
      await searched;
      await page.waitForFunction(
        (id) =>
          document.querySelector('.mall-view .channel-refresh-button:disabled') === null &&
          document.querySelector(`.product-card[data-product-id="${id}"]`) !== null,
        wantedId,
      );
      assert.ok((await page.evaluate(cardCount)) < 24);

      // Clear the search: the whole catalog again, paged on as it scrolls, each product once.
      await input.fill('');
      await page.waitForFunction(`${mallReady} && ${cardCount} === 24`);
      const second = listRequest(page, (query) => query.get('curpage') === '2' && query.get('limit') === '24');
      await page.evaluate(scrollCatalogToEnd);
      await second;
      await page.waitForFunction(`${cardCount} > 24`);
      const ids = await page.evaluate(cardIds);
      assert.equal(new Set(ids).size, ids.length);
      assert.deepEqual(ids.slice(0, 24), firstIds);

      // Open a product: its detail, photos and stock line.
      const card = page.locator('.product-card').nth(3);
      const openId = await card.getAttribute('data-product-id');
      await card.click();
      await page.waitForFunction(
        (id) =>
          document.querySelector('.mall-detail:not([aria-busy="true"]) .mall-product')?.dataset.productId === id &&
          document.querySelector('.product-card.selected')?.dataset.productId === id,
        openId,
      );
      assert.equal(
        (await page.locator('.mall-product-title').innerText()).trim(),
        (await card.locator('.product-card-title').textContent()).trim(),
      );
      assert.match(await page.locator('.mall-product-store').innerText(), new RegExp(`${texts.stock('\\d+')}$`));
      await page.waitForFunction(() => {
        const image = document.querySelector('.mall-photos img');
        return image?.complete && image.naturalWidth > 0;
      });
      assert.equal(await page.locator('.mall-quantity-value').innerText(), '1');
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
