// The mall's cart in the real window, signed in: two products of two shops added, a quantity
// changed and a line removed with the total following; the cart kept across a restart of the
// app; and a quantity the service refuses, in Korean, reported while the cart keeps what the
// service holds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { footerIdLine, signInSeededMember } from '../support/auth.mjs';
import {
  cartCountPill,
  cartLines,
  cartNotice,
  cartSettled,
  cartTotalText,
  detailNotice,
  mallReady,
  mallTexts,
  openMall as openMallIn,
  priceText,
  setStock as setStockIn,
  shownProductId,
} from '../support/mall.mjs';

const MEMBER_ID = '10001';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;

  /** The product's price as the service gives it in its detail. */
  async function servicePrice(productId) {
    const answer = await app.sandbox.control('GET', `/v1/items/items_detail?items_id=${productId}`);
    assert.equal(answer.status, 200);
    assert.equal(answer.json.code, 0, answer.text);
    const info = answer.json.data.items_info;
    return Number(String(info.items_price_raw || info.items_price || info.promotion_price).replaceAll(',', ''));
  }

  const setStock = (productId, stock) => setStockIn(app.sandbox, productId, stock);
  const openMall = () => openMallIn(session);

  async function openCartTab() {
    await (await session.find('.mall-tab-cart')).click();
    await session.waitUntil(cartSettled);
  }

  /** Saves what the window shows, once its pictures are in, for a look by eye. */
  async function screenshot(name) {
    const painted = await session.executeAsync(`
      await Promise.all(Array.from(document.querySelectorAll('.mall-view img')).map((image) => image.decode().catch(() => null)));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return true;`);
    assert.deepEqual(painted, { ok: true, value: true });
    fs.writeFileSync(`/tmp/mall-desktop-${name}.png`, await session.screenshot());
  }

  /** Waits until the cart shows `lines` and the total of `amount`, with the notice `notice`. */
  async function cartShows(lines, amount, notice, locale = 'zh-Hans') {
    const count = lines.reduce((sum, [, quantity]) => sum + quantity, 0);
    await session.waitUntil(
      `JSON.stringify(${cartLines}) === ${JSON.stringify(JSON.stringify(lines))} && ${cartNotice} === ${JSON.stringify(notice)}`,
    );
    assert.equal(
      await session.execute(`return ${cartTotalText};`),
      await session.execute(`return ${priceText(amount, locale)};`),
    );
    assert.equal(await session.execute(`return ${cartCountPill};`), String(count));
  }

  /** Shows the product with id `id` and adds it `quantity` times over. */
  async function addProduct(id, quantity, texts) {
    await (await session.find(`.product-card[data-product-id="${id}"]`)).click();
    await session.waitUntil(`${shownProductId} === ${JSON.stringify(id)}`);
    for (let pressed = 1; pressed < quantity; pressed += 1) {
      await (await session.find('.mall-quantity-plus')).click();
    }
    await session.waitUntil(`document.querySelector('.mall-quantity-value')?.textContent === '${quantity}'`);
    await (await session.find('.mall-add-button')).click();
    await session.waitUntil(`${detailNotice} === ${JSON.stringify(texts.added)}`);
  }

  describe('a signed-in member', () => {
    before(async () => {
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('fills the cart from two shops, changes a quantity and removes a line, the total following', async () => {
      const texts = mallTexts['zh-Hans'];
      await openMall();
      await screenshot('catalog-zh');
      await openCartTab();
      assert.deepEqual(await session.execute(`return ${cartLines};`), [], 'the member starts with an empty cart');
      await (await session.find('.mall-tab-catalog')).click();
      await session.waitUntil(mallReady);

      // Two products of two different shops, each in stock.
      const picked = await session.execute(`
        const cards = Array.from(document.querySelectorAll('.product-card[data-product-id]'));
        const first = cards[0];
        const other = cards.find((card) => card.querySelector('.product-card-store').textContent !== first.querySelector('.product-card-store').textContent);
        return other ? [first.dataset.productId, other.dataset.productId] : null;`);
      assert.ok(picked, 'products of two shops');
      const [a, b] = picked;
      await setStock(a, 10);
      await setStock(b, 10);
      const [priceA, priceB] = [await servicePrice(a), await servicePrice(b)];

      await addProduct(a, 2, texts);
      await session.waitUntil(`${cartCountPill} === '2'`);
      await addProduct(b, 1, texts);
      await session.waitUntil(`${cartCountPill} === '3'`);

      await openCartTab();
      await cartShows(
        [
          [a, 2],
          [b, 1],
        ],
        priceA * 2 + priceB,
        '',
      );
      const shops = await session.execute(
        `return Array.from(document.querySelectorAll('.cart-line-store')).map((shop) => shop.textContent);`,
      );
      assert.notEqual(shops[0], shops[1]);

      await (await session.find(`.cart-line[data-product-id="${b}"] .mall-quantity-plus`)).click();
      await cartShows(
        [
          [a, 2],
          [b, 2],
        ],
        (priceA + priceB) * 2,
        texts.cartUpdated,
      );
      await (await session.find(`.cart-line[data-product-id="${a}"] .cart-line-remove`)).click();
      await cartShows([[b, 2]], priceB * 2, texts.cartRemoved);
      await screenshot('cart-zh');
    });

    it('keeps the cart across a restart, and keeps what the service holds when it refuses a quantity over the stock (in Korean)', async () => {
      const texts = mallTexts.ko;
      const before = await session.execute(`return ${cartLines};`);
      assert.equal(before.length, 1);
      const [[productId, quantity]] = before;
      const price = await servicePrice(productId);

      await session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
      session = await app.restart();
      await session.waitUntil(`${footerIdLine} === 'ID ${MEMBER_ID}'`, { timeout: 10000 });
      await openMall();
      await session.waitUntil(`${cartCountPill} === '${quantity}'`);
      await screenshot('catalog-ko');
      await openCartTab();
      await cartShows(before, price * quantity, '', 'ko');

      // The service takes no more than the stock: one more than it holds is refused.
      await setStock(productId, quantity);
      await (await session.find(`.cart-line[data-product-id="${productId}"] .mall-quantity-plus`)).click();
      await cartShows(before, price * quantity, texts.actionFailed, 'ko');
      await screenshot('cart-ko');
      // Asked again, the service holds the same.
      await (await session.find('.channel-refresh-button')).click();
      await session.waitUntil(cartSettled);
      await cartShows(before, price * quantity, '', 'ko');
    });
  });
});
