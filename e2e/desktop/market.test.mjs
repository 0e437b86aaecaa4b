// The market in the real window, signed in: a favourite set and taken back, a report, the share
// link on the system clipboard, a chat handed to the messages screen, and a blocked seller whose
// listings go.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { signInSeededMember } from '../support/auth.mjs';
import {
  appDisplay,
  favoriteState,
  listedSellerIds,
  marketDialog,
  marketNotice,
  marketReady,
  marketReports,
  marketTexts,
  readSystemClipboard,
  shareLink,
  shownItemId,
} from '../support/market.mjs';

const texts = marketTexts['zh-Hans'];
const MEMBER_ID = '10001';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;

  /** Waits for the dialog to show `message`, then presses its primary button. */
  async function pressDialog(role, message) {
    await session.waitUntil(`${marketDialog}?.message === ${JSON.stringify(message)}`);
    assert.equal((await session.execute(`return ${marketDialog};`)).role, role);
    await (await session.find('.market-dialog .primary-button')).click();
    await session.waitUntil(`${marketDialog} === null`);
  }

  /** Opens the market afresh and waits for its first page. */
  async function openMarket() {
    await session.execute(`location.hash = '#/profile';`);
    await session.waitUntil(`!document.querySelector('.market-view')`);
    await session.execute(`location.hash = '#/';`);
    await session.waitUntil(marketReady, { timeout: 20000 });
  }

  /** Shows the first listing that another member sells; answers its id and seller id. */
  async function showOthersListing() {
    const ids = await session.execute(
      `const card = Array.from(document.querySelectorAll('.market-card'))
         .find((c) => c.dataset.sellerId !== '' && c.dataset.sellerId !== arguments[0]);
       return card ? { id: card.dataset.itemId, seller: card.dataset.sellerId } : null;`,
      MEMBER_ID,
    );
    assert.ok(ids, "another member's listing");
    await (await session.find(`.market-card[data-item-id="${ids.id}"]`)).click();
    await session.waitUntil(`${shownItemId} === ${JSON.stringify(ids.id)}`);
    return ids;
  }

  describe('a signed-in member', () => {
    before(async () => {
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('favourites a listing and takes it back, the count following', async () => {
      await openMarket();
      await showOthersListing();
      const start = await session.execute(`return ${favoriteState};`);
      const count = Number(start.count.split(' ')[1]);
      const steps = start.pressed
        ? [
            [false, count - 1, texts.favoriteRemoved],
            [true, count, texts.favoriteAdded],
          ]
        : [
            [true, count + 1, texts.favoriteAdded],
            [false, count, texts.favoriteRemoved],
          ];
      for (const [pressed, expected, notice] of steps) {
        await (await session.find('.market-favorite-button')).click();
        await session.waitUntil(
          `${favoriteState}.pressed === ${pressed} && ${favoriteState}.count === ${JSON.stringify(`${texts.favorite} ${expected}`)} && ${marketNotice} === ${JSON.stringify(notice)}`,
        );
      }
    });

    it('reports a listing after confirming', async () => {
      await openMarket();
      const { id } = await showOthersListing();
      await (await session.find('.market-report-button')).click();
      await session.waitUntil(`${marketDialog}?.message === ${JSON.stringify(texts.reportConfirm)}`);
      assert.equal((await session.execute(`return ${marketDialog};`)).role, 'dialog');
      await (await session.find('.market-dialog .primary-button')).click();
      await pressDialog('alertdialog', texts.reported);
      const [report] = await marketReports(app.sandbox);
      assert.equal(String(report.content_id), id);
      assert.equal(String(report.member_id), MEMBER_ID);
      assert.equal(report.route, `/items/${id}`);
      assert.equal(report.reason, '不当闲置商品');
    });

    it('copies the share link to the system clipboard', async () => {
      await openMarket();
      const { id } = await showOthersListing();
      await (await session.find('.market-share-button')).click();
      await pressDialog('alertdialog', texts.linkCopied);
      assert.equal(readSystemClipboard(appDisplay()), shareLink(app.sandbox.origin, id));
    });

    it('starts a chat: the messages screen opens the chat about the listing on show', async () => {
      await openMarket();
      await showOthersListing();
      const title = await session.execute(`return document.querySelector('.market-item-title')?.textContent.trim();`);
      assert.ok(title, "the listing's title");
      await (await session.find('.market-chat-button')).click();
      await session.waitUntil(`location.hash === '#/messages'`);
      await session.waitUntil(
        `document.querySelector('.chat-workspace .chat-item-title')?.textContent.trim() === ${JSON.stringify(title)}`,
        { timeout: 20000 },
      );
    });

    it('blocks a seller: their listings go, for good, and the first one left is shown', async () => {
      await openMarket();
      const { seller } = await showOthersListing();
      await (await session.find('.market-block-button')).click();
      await session.waitUntil(`${marketDialog}?.message === ${JSON.stringify(texts.blockConfirm)}`);
      await (await session.find('.market-dialog .primary-button')).click();
      await pressDialog('alertdialog', texts.blocked);
      await session.waitUntil(
        `${shownItemId} !== '' && ${shownItemId} === document.querySelector('.market-card')?.dataset.itemId`,
      );
      assert.ok(!(await listedSellerIds(session)).includes(seller));
      await openMarket();
      assert.ok(!(await listedSellerIds(session)).includes(seller));
    });
  });
});
