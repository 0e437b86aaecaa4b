// Buying in the real window against the sandbox, with the sandbox standing in for the member's
// phone: a product bought at once and paid, a cart of two shops checked out (the cart is empty
// afterwards, on screen and on the service), an order left at the payment step and paid later
// from the orders screen, the orders' tabs and paging, and a refused order in Korean.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { SEEDED_MEMBER_ID, footerIdLine, signInSeededMember } from '../support/auth.mjs';
import {
  checkReady,
  checkoutTexts,
  dialogError,
  dialogHeading,
  dialogOpen,
  orderCards,
  ordersShown,
  paymentReady,
  phone,
  reviewReady,
  tabCounts,
} from '../support/checkout.mjs';
import {
  cartLines,
  cartSettled,
  openMall as openMallIn,
  priceText,
  setStock as setStockIn,
  shownProductId,
} from '../support/mall.mjs';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;
  const member = () => phone(app.sandbox);

  const setStock = (productId, stock) => setStockIn(app.sandbox, productId, stock);
  const openMall = () => openMallIn(session);

  async function openOrders(state) {
    await session.execute(`location.hash = '#/profile';`);
    await session.waitUntil(`!document.querySelector('.orders-view')`);
    await session.execute(`location.hash = arguments[0];`, state ? `#/orders?state=${state}` : '#/orders');
    await session.waitUntil(ordersShown(state), { timeout: 15000 });
  }

  /** Shows product `id` in stock and answers its title. */
  async function showProduct(id) {
    await setStock(id, 10);
    await (await session.find(`.product-card[data-product-id="${id}"]`)).click();
    await session.waitUntil(`${shownProductId} === ${JSON.stringify(id)}`);
    return session.execute(`return document.querySelector('.mall-product-title').textContent;`);
  }

  /** Two product ids of two different shops, from the catalog on screen. */
  async function productsOfTwoShops() {
    const picked = await session.execute(`
      const cards = Array.from(document.querySelectorAll('.product-card[data-product-id]'));
      const first = cards[0];
      const other = cards.find((card) => card.querySelector('.product-card-store').textContent !== first.querySelector('.product-card-store').textContent);
      return other ? [first.dataset.productId, other.dataset.productId] : null;`);
    assert.ok(picked, 'products of two shops');
    return picked;
  }

  /** Places the order shown in review; answers the code the phone is shown for it. */
  async function placeOrder() {
    await session.waitUntil(reviewReady, { timeout: 15000 });
    const waitingBefore = (await member().waiting(SEEDED_MEMBER_ID)).length;
    await (await session.find('.checkout-place')).click();
    await session.waitUntil(paymentReady, { timeout: 15000 });
    const waiting = await member().waiting(SEEDED_MEMBER_ID);
    assert.equal(waiting.length, waitingBefore + 1);
    return waiting[0];
  }

  /** The amount the dialog asks for is the service's amount for the code. */
  async function assertPayAmount(payment, locale) {
    assert.equal(
      await session.execute(`return document.querySelector('.checkout-pay-amount').textContent;`),
      await session.execute(`return ${priceText(payment.amount_fen / 100, locale)};`),
    );
  }

  /** Pays through the phone and presses the check: the dialog closes on the confirmation. */
  async function payAndCheck(payment) {
    await member().pay(payment.pay_sn);
    await session.waitUntil(checkReady);
    await (await session.find('.checkout-pay-check')).click();
    await session.waitUntil(`!${dialogOpen}`, { timeout: 15000 });
  }

  describe('buying in the mall', () => {
    before(async () => {
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('buys one product at once and pays it through the phone; the order then awaits shipment', async () => {
      const texts = checkoutTexts['zh-Hans'];
      await openMall();
      const [productId] = await productsOfTwoShops();
      const title = await showProduct(productId);
      await (await session.find('.mall-buy-button')).click();
      await session.waitUntil(reviewReady, { timeout: 15000 });
      assert.equal(await session.execute(`return ${dialogHeading};`), texts.title);
      assert.equal(
        await session.execute(`return document.querySelector('.checkout-dialog').getAttribute('aria-label');`),
        texts.title,
      );
      // The member's addresses, each as "name · area address", the default chosen.
      const addresses = await session.execute(
        `return Array.from(document.querySelectorAll('.checkout-address-select option'), (option) => option.textContent);`,
      );
      assert.ok(addresses.length >= 2, JSON.stringify(addresses));
      assert.ok(
        addresses.every((entry) => / · .*延边/.test(entry)),
        JSON.stringify(addresses),
      );

      const payment = await placeOrder();
      assert.equal(await session.execute(`return ${dialogHeading};`), texts.paymentTitle);
      assert.equal(
        await session.execute(`return document.querySelector('.checkout-dialog').getAttribute('aria-label');`),
        texts.title,
      );
      assert.ok(payment.qr_content, JSON.stringify(payment));
      await assertPayAmount(payment, 'zh-Hans');

      // Asked before the phone has paid: not confirmed, and the dialog stays at payment.
      await (await session.find('.checkout-pay-check')).click();
      await session.waitUntil(`${dialogError} === ${JSON.stringify(texts.pending)}`);
      assert.equal(await session.execute(`return ${paymentReady};`), true);

      await payAndCheck(payment);
      assert.deepEqual(await member().waiting(SEEDED_MEMBER_ID), []);

      // The paid order now waits for shipment, newest first, with nothing left to pay.
      await openOrders('2');
      const [newest] = await session.execute(`return ${orderCards};`);
      assert.deepEqual(newest.goods, [title]);
      assert.equal(newest.payable, false);
    });

    it('checks out a cart of two shops; the cart is empty afterwards, on screen and on the service', async () => {
      await openMall();
      const [a, b] = await productsOfTwoShops();
      for (const id of [a, b]) {
        await showProduct(id);
        await (await session.find('.mall-add-button')).click();
        await session.waitUntil(`!!document.querySelector('.mall-notice')`);
      }
      await (await session.find('.mall-tab-cart')).click();
      await session.waitUntil(cartSettled);
      assert.deepEqual(await session.execute(`return ${cartLines};`), [
        [a, 1],
        [b, 1],
      ]);
      const cartTotal = await session.execute(`return document.querySelector('.cart-total').textContent;`);

      await (await session.find('.cart-checkout')).click();
      await session.waitUntil(reviewReady, { timeout: 15000 });
      assert.equal(
        await session.execute(`return document.querySelectorAll('.checkout-dialog .checkout-line').length;`),
        2,
      );
      const payment = await placeOrder();
      await payAndCheck(payment);

      await session.waitUntil(`JSON.stringify(${cartLines}) === '[]'`);
      assert.notEqual(cartTotal, '');
      // Fetched again, the service holds no line either: placing the order took them out.
      await (await session.find('.mall-view .channel-refresh-button')).click();
      await session.waitUntil(cartSettled);
      assert.deepEqual(await session.execute(`return ${cartLines};`), []);

      // One order per shop, both paid together under the one code.
      await openOrders('2');
      const [first, second] = await session.execute(`return ${orderCards};`);
      assert.notEqual(first.store, second.store);
    });

    it('closes at the payment step and pays later from the orders screen', async () => {
      await openMall();
      const [productId] = await productsOfTwoShops();
      const title = await showProduct(productId);
      await (await session.find('.mall-buy-button')).click();
      const payment = await placeOrder();
      await (await session.find('.checkout-later')).click();
      await session.waitUntil(`!${dialogOpen}`);

      await openOrders('1');
      const countsBefore = await session.execute(`return ${tabCounts};`);
      const [waiting] = await session.execute(`return ${orderCards};`);
      assert.deepEqual(waiting.goods, [title]);
      assert.equal(waiting.payable, true);

      await (await session.find(`.order-card[data-order-id="${waiting.id}"] .order-pay-now`)).click();
      // Straight at payment: no review, no addresses.
      await session.waitUntil(paymentReady, { timeout: 15000 });
      assert.equal(await session.execute(`return !!document.querySelector('.checkout-address-select');`), false);
      await assertPayAmount(payment, 'zh-Hans');
      await payAndCheck(payment);

      // The list is loaded again: the order no longer awaits payment, and the counter follows.
      await session.waitUntil(ordersShown('1'));
      await session.waitUntil(`!${orderCards}.some((card) => card.id === ${JSON.stringify(waiting.id)})`, {
        timeout: 15000,
      });
      const countsAfter = await session.execute(`return ${tabCounts};`);
      assert.equal(Number(countsAfter['1'] ?? 0), Number(countsBefore['1']) - 1);
    });

    it('shows the orders by state from the route, changes tabs without a history entry, and pages on', async () => {
      await openOrders('3');
      const receipt = await session.execute(`return ${orderCards};`);
      assert.ok(receipt.length > 0);
      assert.equal(new Set(receipt.map((card) => card.state)).size, 1, JSON.stringify(receipt));

      await (await session.find('.orders-tab[data-state=""]')).click();
      await session.waitUntil(ordersShown(''));
      assert.equal(await session.execute('return location.hash;'), '#/orders');
      const firstPage = await session.execute(`return ${orderCards};`);
      assert.equal(firstPage.length, 20);
      // More than one state among all orders.
      assert.ok(new Set(firstPage.map((card) => card.state)).size > 1);

      await session.execute(`const pane = document.querySelector('.orders-view'); pane.scrollTop = pane.scrollHeight;`);
      await session.waitUntil(`${orderCards}.length > 20`, { timeout: 15000 });
      const ids = (await session.execute(`return ${orderCards};`)).map((card) => card.id);
      assert.equal(new Set(ids).size, ids.length, 'no order shown twice');

      // The tab was replaced in place: one step back leaves the orders screen.
      await session.execute('history.back();');
      await session.waitUntil(`!document.querySelector('.orders-view')`);
    });
  });

  describe('in Korean', () => {
    it('tells the member an order was refused, keeps the review, and places it on a second try', async () => {
      const texts = checkoutTexts.ko;
      session = await app.restart();
      await session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
      await session.refresh();
      await shellReady(session);
      await session.waitUntil(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, { timeout: 10000 });

      const refused = await app.sandbox.control('POST', '/sandbox/checkout/refuse-next', {});
      assert.equal(refused.status, 200, refused.text);
      await openMall();
      const [productId] = await productsOfTwoShops();
      await showProduct(productId);
      await (await session.find('.mall-buy-button')).click();
      await session.waitUntil(reviewReady, { timeout: 15000 });
      assert.equal(await session.execute(`return ${dialogHeading};`), texts.title);
      const waitingBefore = await member().waiting(SEEDED_MEMBER_ID);

      await (await session.find('.checkout-place')).click();
      await session.waitUntil(`${dialogError} === ${JSON.stringify(texts.submitError)}`, { timeout: 15000 });
      assert.equal(await session.execute(`return !!document.querySelector('.checkout-review');`), true);
      assert.deepEqual(await member().waiting(SEEDED_MEMBER_ID), waitingBefore);

      const payment = await placeOrder();
      assert.equal(await session.execute(`return ${dialogHeading};`), texts.paymentTitle);
      await assertPayAmount(payment, 'ko');
      await payAndCheck(payment);

      await openOrders('2');
      assert.equal(
        await session.execute(`return document.querySelector('.orders-view .page-header h1').textContent;`),
        texts.ordersTitle,
      );
      assert.equal((await session.execute(`return ${orderCards};`))[0].payable, false);
    });
  });
});
