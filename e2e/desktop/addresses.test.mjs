// The address book in the real window, in the settings: two addresses added, the second made
// the default, the first deleted after the web view's confirmation box (refused once), in
// Chinese and in Korean.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { addressBook, addressTexts, chooseOption } from '../support/addresses.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { waitFor } from '../support/processes.mjs';

// A member of the sandbox with no address yet.
const PHONE = '13912345690';
const BOOK_ROUTE = '#/profile/settings/addresses';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;

  const book = () => session.execute(`return ${addressBook};`);

  /** Shows the book afresh in `locale` and waits for its list. */
  async function openBook(locale) {
    await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
    await session.execute(`location.hash = '#/profile';`);
    await session.refresh();
    await shellReady(session);
    await session.waitUntil(`${footerIdLine}.startsWith('ID ')`, { timeout: 10000 });
    await session.execute(`location.hash = arguments[0];`, BOOK_ROUTE);
    await session.waitUntil(`${addressBook} !== null && !${addressBook}.busy`, { timeout: 10000 });
  }

  async function type(selector, text) {
    const field = await session.find(selector);
    await field.clear();
    await field.type(text);
  }

  async function addAddress({ name, phone, city, district, street }, texts) {
    await session.clickInView('.address-add-toggle');
    // The cities arrive from the service; Yanji is chosen first.
    await session.waitUntil(`${addressBook}.form?.cities === 8`);
    await type('.address-name', name);
    await type('.address-phone', phone);
    if (city) await chooseOption(session, '.region-city', city);
    if (district) await chooseOption(session, '.region-district', district);
    await type('.address-street', street);
    await session.waitUntil(`${addressBook}.form.saveEnabled`);
    await session.clickInView('.address-save');
    await session.waitUntil(`${addressBook}.form === null && !${addressBook}.busy`, { timeout: 10000 });
    assert.equal((await book()).notice, texts.saved);
  }

  /** Presses the delete button of the row and answers the confirmation box. */
  async function deleteRow(id, accept, texts) {
    await session.clickInView(`.address-row[data-address-id="${id}"] .address-delete`);
    assert.equal(
      await waitFor(() => session.alertText().catch(() => null), { what: 'the confirmation box' }),
      texts.deleteConfirm,
    );
    if (accept) await session.acceptAlert();
    else await session.dismissAlert();
  }

  describe('a signed-in member', () => {
    before(async () => {
      session = await app.restart();
      await session.execute(`location.hash = '#/profile';`);
      await signInBySms(session, app.sandbox, PHONE);
      await session.waitUntil(`${footerIdLine}.startsWith('ID ')`, { timeout: 10000 });
    });

    it('adds two addresses and makes the second the default, in Chinese', async () => {
      const texts = addressTexts['zh-Hans'];
      await openBook('zh-Hans');
      assert.equal((await book()).count, texts.count(0));

      await addAddress({ name: '李明', phone: '13912340001', district: '45060', street: '长白山西路 1088 号' }, texts);
      const second = { name: '李明 公司', phone: '13912340002', city: '1677', street: '新安街 9 号' };
      await session.clickInView('.address-add-toggle');
      await session.waitUntil(`${addressBook}.form?.cities === 8`);
      await chooseOption(session, '.region-city', second.city);
      const form = (await book()).form;
      assert.equal(form.preview, '吉林 延边 珲春');
      assert.equal(form.firstDistrictOption, texts.noDistrict);
      await session.clickInView('.address-add-toggle');
      await addAddress(second, texts);

      let shown = await book();
      assert.equal(shown.count, texts.count(2));
      assert.deepEqual(
        shown.rows.map((row) => [row.name, row.isDefault, row.line, row.phone]),
        [
          ['李明 公司', '', '吉林 延边 珲春 新安街 9 号', '13912340002'],
          ['李明', '', '吉林 延边 延吉 发展区 长白山西路 1088 号', '13912340001'],
        ],
      );

      await session.clickInView(`.address-row[data-address-id="${shown.rows[0].id}"] .address-star`);
      await session.waitUntil(`${addressBook}.rows[0]?.isDefault === ${JSON.stringify(texts.default)}`);
      shown = await book();
      assert.deepEqual(
        shown.rows.map((row) => [row.name, row.isDefault]),
        [
          ['李明 公司', texts.default],
          ['李明', ''],
        ],
      );
    });

    it('deletes the first address after confirming, in Korean', async () => {
      const texts = addressTexts.ko;
      await openBook('ko');
      let shown = await book();
      assert.equal(shown.count, texts.count(2));
      assert.equal(shown.rows[0].isDefault, texts.default);
      const first = shown.rows.find((row) => row.name === '李明');

      await deleteRow(first.id, false, texts);
      assert.equal((await book()).rows.length, 2);

      await deleteRow(first.id, true, texts);
      await session.waitUntil(`${addressBook}.rows.length === 1 && !${addressBook}.busy`);
      shown = await book();
      assert.equal(shown.count, texts.count(1));
      assert.deepEqual(
        shown.rows.map((row) => [row.name, row.isDefault]),
        [['李明 公司', texts.default]],
      );
      assert.equal(shown.error, '');

      // The Korean preview beside the Chinese path the service keeps.
      await session.clickInView('.address-add-toggle');
      await session.waitUntil(`${addressBook}.form?.cities === 8`);
      await chooseOption(session, '.region-district', '45060');
      assert.equal((await book()).form.preview, '지린성 연변 연길 발전구');
    });
  });
});
