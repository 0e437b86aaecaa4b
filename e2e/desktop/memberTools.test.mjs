// The member tools in the real window against the sandbox, opened from the profile's counters:
// every mode under its own name; in Chinese a recharge card that the profile's balance follows
// and that cannot be used twice, and a friend renamed through the prompt box; in Korean the
// jumps from favourites to the market and the mall, a member found and added as a friend, and a
// voucher received.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { SEEDED_MEMBER_ID, SEEDED_PHONE, footerIdLine, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { mallReady, shownProductId } from '../support/mall.mjs';
import { marketReady, shownItemId } from '../support/market.mjs';
import {
  MODES,
  counterValue,
  dialogName,
  issueRechargeCard,
  ledgerRows,
  memberEntries,
  modeShown,
  toolsError,
  toolsNotice,
  toolsTexts,
  voucherEntries,
  voucherTab,
} from '../support/memberTools.mjs';
import { FAVORITES_MEMBER_ID, FAVORITES_PHONE } from '../support/profile.mjs';
import { waitFor } from '../support/processes.mjs';

/** What shows that a mode's own content is on screen. */
const MODE_CONTENT = {
  balance: '.member-tools-recharge-input',
  points: '.member-tools-rule[data-rule="order"]',
  vouchers: '.member-tools-voucher-tabs',
  favorites: '.member-tools-favorite, .member-tools-browse',
  friends: '.member-tools-friend-search',
};

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;

  /** A fresh start in `locale`, signed in as the member of `phone`. */
  async function signInIn(locale, phone, memberId) {
    await invokeFromPage(app.session, 'clear_auth_session');
    session = await app.restart();
    if ((await session.execute('return document.documentElement.lang;')) !== locale) {
      await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
      await session.refresh();
      await shellReady(session);
    }
    await session.execute(`location.hash = '#/profile';`);
    await signInBySms(session, app.sandbox, phone);
    await session.waitUntil(`${footerIdLine} === 'ID ${memberId}'`, { timeout: 10000 });
    await profileShown();
  }

  async function profileShown() {
    await session.waitUntil(
      `!!document.querySelector('.profile-counters[aria-busy="false"]') && ${dialogName} === null`,
      { timeout: 10000 },
    );
  }

  /** Opens `mode` from its counter on the profile and waits for its first page. */
  async function openMode(locale, mode) {
    if ((await session.execute('return location.hash;')) !== '#/profile') {
      await session.execute(`location.hash = '#/profile';`);
    }
    // A dialog an earlier failure left open is closed first.
    if ((await session.execute(`return ${dialogName};`)) !== null) await closeDialog();
    await profileShown();
    await session.clickInView(`.profile-counter[data-counter="${mode}"]`);
    await session.waitUntil(modeShown(mode), { timeout: 10000 });
    assert.equal(await session.execute(`return ${dialogName};`), toolsTexts[locale].titles[mode]);
  }

  async function closeDialog() {
    await (await session.find('.member-tools-dialog .dialog-header .icon-button')).click();
    await session.waitUntil(`${dialogName} === null`);
  }

  async function typeInto(selector, text) {
    const input = await session.find(selector);
    await input.clear();
    await input.type(text);
  }

  function opensEveryMode(locale) {
    it('opens each mode from its counter, under the mode’s name, with the mode’s own content', async () => {
      for (const mode of MODES) {
        await openMode(locale, mode);
        await session.waitFor(MODE_CONTENT[mode]);
        assert.equal(await session.execute(`return document.querySelector('.member-tools-icon').dataset.mode;`), mode);
        await closeDialog();
      }
    });
  }

  describe('the member tools in Chinese', () => {
    const texts = toolsTexts['zh-Hans'];
    before(() => signInIn('zh-Hans', SEEDED_PHONE, SEEDED_MEMBER_ID));

    opensEveryMode('zh-Hans');

    it('adds a recharge card, the profile’s balance follows, and the same card is refused again', async () => {
      await session.waitUntil(`${counterValue('balance')} === '¥88.50'`);
      const number = await issueRechargeCard(app.sandbox, 5000);
      await openMode('zh-Hans', 'balance');
      const rowsBefore = await session.execute(`return ${ledgerRows};`);

      // Spaces around the number do not matter.
      await typeInto('.member-tools-recharge-input', `  ${number} `);
      await (await session.find('.member-tools-recharge-submit')).click();
      await session.waitUntil(`${toolsNotice} === ${JSON.stringify(texts.rechargeSuccess)}`, { timeout: 10000 });
      // The ledger has reloaded with the card's row on top; the counters behind have reloaded too.
      const rows = await session.execute(`return ${ledgerRows};`);
      assert.equal(rows[0][1], '+¥50.00');
      assert.deepEqual(rows[1], rowsBefore[0]);
      assert.equal(await session.execute(`return document.querySelector('.member-tools-recharge-input').value;`), '');
      await session.waitUntil(`${counterValue('balance')} === '¥138.50'`, { timeout: 10000 });

      await typeInto('.member-tools-recharge-input', number);
      await (await session.find('.member-tools-recharge-submit')).click();
      await session.waitUntil(`${toolsError} === ${JSON.stringify(texts.rechargeFailed)}`, { timeout: 10000 });
      assert.deepEqual(await session.execute(`return ${ledgerRows};`), rows);
      // The service still holds the balance of one card: the profile, opened afresh, shows it.
      await closeDialog();
      await session.execute(`location.hash = '#/';`);
      await session.waitUntil(`!document.querySelector('.profile-view')`);
      await session.execute(`location.hash = '#/profile';`);
      await profileShown();
      await session.waitUntil(`${counterValue('balance')} === '¥138.50'`);
    });

    it('renames a friend through the prompt box; the new name comes back from the service', async () => {
      const friend = '.member-tools-friend[data-member-id="10003"]';
      await openMode('zh-Hans', 'friends');
      await session.clickInView(`${friend} .member-tools-alias`);
      assert.equal(
        await waitFor(() => session.alertText().catch(() => null), { what: 'the prompt box' }),
        texts.aliasPrompt,
      );
      await session.sendAlertText('  春花老板 ');
      await session.acceptAlert();
      await session.waitUntil(`${toolsNotice} === ${JSON.stringify(texts.aliasSaved)}`, { timeout: 10000 });
      const renamed = { id: '10003', name: '春花老板', status: texts.relations.accepted, canAdd: false };
      assert.deepEqual(
        (await session.execute(`return ${memberEntries()};`)).find((entry) => entry.id === '10003'),
        renamed,
      );

      await closeDialog();
      await openMode('zh-Hans', 'friends');
      assert.deepEqual(
        (await session.execute(`return ${memberEntries()};`)).find((entry) => entry.id === '10003'),
        renamed,
      );
      await closeDialog();
    });
  });

  describe('the member tools in Korean', () => {
    const texts = toolsTexts.ko;
    before(() => signInIn('ko', FAVORITES_PHONE, FAVORITES_MEMBER_ID));

    opensEveryMode('ko');

    it('jumps from a favourite listing to the market and from a favourite product to the mall', async () => {
      for (const [type, id, screen, ready, shown] of [
        ['used', '12', '#/', marketReady, shownItemId],
        ['product', '7', '#/mall', mallReady, shownProductId],
      ]) {
        // Opened on its own, the screen shows another item first.
        await session.execute(`location.hash = arguments[0];`, screen);
        await session.waitUntil(ready, { timeout: 20000 });
        assert.notEqual(await session.execute(`return ${shown};`), id);

        await openMode('ko', 'favorites');
        await session.clickInView(
          `.member-tools-favorite[data-target-type="${type}"][data-target-id="${id}"] .member-tools-favorite-open`,
        );
        await session.waitUntil(`location.hash === '${screen}' && ${dialogName} === null`, { timeout: 10000 });
        await session.waitUntil(`${ready} && ${shown} === '${id}'`, { timeout: 20000 });
      }
    });

    it('finds a member by name and adds them; the search and the list then show the request', async () => {
      const found = '.member-tools-result[data-member-id="10202"]';
      await openMode('ko', 'friends');
      assert.equal(
        await session.execute(`return document.querySelector('.member-tools-friend[data-member-id="10202"]');`),
        null,
      );
      await typeInto('.member-tools-search-input', ' jin_hana ');
      await (await session.find('.member-tools-search-submit')).click();
      await session.waitFor(found, { timeout: 10000 });
      assert.deepEqual(await session.execute(`return ${memberEntries('.member-tools-result')};`), [
        { id: '10202', name: '金하나', status: texts.relations.none, canAdd: true },
      ]);

      await session.clickInView(`${found} .member-tools-add`);
      await session.waitUntil(`${toolsNotice} === ${JSON.stringify(texts.friendAdded)}`, { timeout: 10000 });
      // A request on its way can still be sent again; only friends and the blocked cannot be added.
      const requested = { id: '10202', name: '金하나', status: texts.relations.requested };
      assert.deepEqual(await session.execute(`return ${memberEntries('.member-tools-result')};`), [
        { ...requested, canAdd: true },
      ]);
      assert.deepEqual(
        (await session.execute(`return ${memberEntries()};`)).find((entry) => entry.id === '10202'),
        { ...requested, canAdd: false },
      );
      await closeDialog();
    });

    it('receives a voucher on offer: it is held afterwards, not on offer again, and the counter follows', async () => {
      await session.execute(`location.hash = '#/profile';`);
      // The member holds three usable vouchers.
      await session.waitUntil(`${counterValue('vouchers')} === '3'`);
      await openMode('ko', 'vouchers');
      assert.equal(await session.execute(`return ${voucherTab};`), 'owned');
      const held = await session.execute(`return ${voucherEntries};`);

      await (await session.find('.member-tools-voucher-tabs [data-tab="available"]')).click();
      await session.waitUntil(`${voucherTab} === 'available'`);
      const offers = await session.execute(`return ${voucherEntries};`);
      const index = offers.findIndex((offer) => offer.receivable);
      assert.ok(index >= 0, JSON.stringify(offers));
      const { title } = offers[index];
      await session.clickInView(`.member-tools-vouchers > li:nth-child(${index + 1}) .member-tools-receive`);
      await session.waitUntil(`${toolsNotice} === ${JSON.stringify(texts.voucherReceived)}`, { timeout: 10000 });

      // The dialog has reloaded: the new voucher is among those held.
      assert.equal(await session.execute(`return ${voucherTab};`), 'owned');
      const heldAfter = await session.execute(`return ${voucherEntries};`);
      const titled = (list) => list.filter((entry) => entry.title === title).length;
      assert.equal(heldAfter.length, held.length + 1);
      assert.equal(titled(heldAfter), titled(held) + 1);
      await session.waitUntil(`${counterValue('vouchers')} === '4'`, { timeout: 10000 });

      await (await session.find('.member-tools-voucher-tabs [data-tab="available"]')).click();
      await session.waitUntil(`${voucherTab} === 'available'`);
      const offer = (await session.execute(`return ${voucherEntries};`)).find((entry) => entry.title === title);
      assert.equal(offer.receivable, false);
      await closeDialog();
    });
  });
});
