// Publishing in the real window, signed in: a listing with three photos chosen from disk through
// the window's file input, kept as a draft across a close, published and found in the market with
// its photos; a community post, in Korean, found on the board; a failing upload and an upload
// answered without a name, each keeping the draft.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInSeededMember } from '../support/auth.mjs';
import { feedReady } from '../support/community.mjs';
import { marketReady } from '../support/market.mjs';
import {
  chooseLeafCategory,
  choose,
  dialogOpen,
  formLoaded,
  formState,
  makePhotos,
  publishTexts,
  typeInto,
} from '../support/publish.mjs';

const DRAFT_KEY = 'tamwick.desktop.publishDraft';

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;
  let photos;

  async function openDialog() {
    await (await session.find('.publish-button')).click();
    await session.waitUntil(formLoaded);
  }

  async function closeDialog() {
    await session.clickInView('.publish-form-dialog .dialog-header .icon-button');
    await session.waitUntil(`!(${dialogOpen})`);
  }

  async function choosePhotos(paths) {
    await (await session.find('.publish-photo-input')).type(paths.join('\n'));
    await session.waitUntil(`${formState}.drawn === ${paths.length}`);
  }

  async function submitAndWaitClosed() {
    await session.waitUntil(`${formState}.submitEnabled`);
    await session.clickInView('.publish-submit');
    await session.waitUntil(`!(${dialogOpen})`, { timeout: 30000 });
  }

  async function setLocale(locale) {
    await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
    await session.refresh();
    await shellReady(session);
    await session.waitUntil(`${footerIdLine} === 'ID 10001'`, { timeout: 10000 });
  }

  describe('a signed-in member', () => {
    before(async () => {
      photos = makePhotos({ jpegs: 2, pngs: 1 });
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('keeps a listing as a draft across a close, then publishes it with three photos', async () => {
      const title = `E2E 二手自行车 ${Date.now()}`;
      await openDialog();
      await typeInto(session, '.publish-title', title);
      await typeInto(session, '.publish-description', '九成新，附近自提。');
      await typeInto(session, '.publish-price', '12.50');
      const categories = await chooseLeafCategory(session);
      assert.ok(categories.length > 0, 'a category was chosen');
      await choose(session, '.region-district', '45060');
      await choosePhotos(photos);
      assert.equal((await session.execute(`return ${formState};`)).location, '吉林 延边 延吉 发展区');

      await closeDialog();
      await openDialog();
      const restored = await session.execute(`return ${formState};`);
      assert.deepEqual(
        [
          restored.title,
          restored.description,
          restored.price,
          restored.district,
          restored.categories,
          restored.previews,
        ],
        [title, '九成新，附近自提。', '12.5', '45060', categories, 0],
      );

      await choosePhotos(photos);
      await submitAndWaitClosed();
      // Closing after the publish keeps the emptied form, in the mode last used.
      const emptied = JSON.parse(await session.execute(`return localStorage.getItem(arguments[0]);`, DRAFT_KEY));
      assert.deepEqual([emptied.type, emptied.title, emptied.selectedCategoryIds], ['used', '', []]);

      // The market's newest listing is ours, with its three photos.
      await session.execute(`location.hash = '#/';`);
      await session.waitUntil(marketReady, { timeout: 20000 });
      const card = `Array.from(document.querySelectorAll('.market-card')).find((c) => c.textContent.includes(${JSON.stringify(title)}))`;
      await session.waitUntil(`${card} !== undefined`);
      await session.execute(`${card}.click();`);
      await session.waitUntil(
        `document.querySelector('.market-detail:not([aria-busy="true"]) .market-item-title')?.textContent === ${JSON.stringify(title)}`,
      );
      await session.waitUntil(`document.querySelectorAll('.market-detail .market-thumbnail').length === 3`);
      await session.waitUntil(
        `Array.from(document.querySelectorAll('.market-detail .market-thumbnail img')).every((img) => img.complete && img.naturalWidth > 0)`,
      );
    });

    /** Submits a new listing with one photo and waits for `error` on the form; the draft stays. */
    async function submitFailingListing(title, error) {
      await openDialog();
      await typeInto(session, '.publish-title', title);
      await typeInto(session, '.publish-description', '会失败的上传');
      await chooseLeafCategory(session);
      await choosePhotos(photos.slice(0, 1));
      await session.waitUntil(`${formState}.submitEnabled`);
      await session.clickInView('.publish-submit');
      await session.waitUntil(`${formState}.error === ${JSON.stringify(error)}`);
      const form = await session.execute(`return ${formState};`);
      assert.equal(form.title, title);
      assert.equal(form.submitEnabled, true);
      const draft = JSON.parse(await session.execute(`return localStorage.getItem(arguments[0]);`, DRAFT_KEY));
      assert.equal(draft.title, title);
      await closeDialog();
    }

    it('keeps the draft and says so when a photo upload fails', async () => {
      await app.sandbox.control('POST', '/sandbox/fault', {
        method: 'member_personal_store/image_upload',
        code: 500,
        error: '存储空间不足',
      });
      try {
        await submitFailingListing(`上传失败 ${Date.now()}`, publishTexts['zh-Hans'].failed);
      } finally {
        await app.sandbox.control('DELETE', '/sandbox/fault');
      }
    });

    it('says the photo upload failed when an upload succeeds without a name', async () => {
      await app.sandbox.control('POST', '/sandbox/publish/nameless-uploads', { count: 1 });
      try {
        await submitFailingListing(`没有名字的上传 ${Date.now()}`, publishTexts['zh-Hans'].uploadFailed);
      } finally {
        await app.sandbox.control('POST', '/sandbox/publish/nameless-uploads', { count: 0 });
      }
    });

    it('publishes a community post in Korean and finds it on the board', async () => {
      await setLocale('ko');
      const title = `E2E 동네 소식 ${Date.now()}`;
      await openDialog();
      await session.clickInView('.publish-mode button:nth-child(2)');
      await session.waitUntil(`${formState}.mode === ${JSON.stringify(publishTexts.ko.community)}`);
      assert.equal(await session.execute(`return document.querySelector('.publish-price');`), null);
      await typeInto(session, '.publish-title', title);
      await typeInto(session, '.publish-description', '공원에 벚꽃이 피었어요.');
      await choose(session, '.region-city', '1671');
      const form = await session.execute(`return ${formState};`);
      assert.equal(form.location, '지린성 연변 화룡');
      assert.equal(
        await session.execute(`return document.querySelector('.region-district option').textContent;`),
        publishTexts.ko.noDistrict,
      );
      await choosePhotos(photos.slice(2));
      await submitAndWaitClosed();

      await session.execute(`location.hash = '#/community';`);
      await session.waitUntil(feedReady, { timeout: 20000 });
      const card = `Array.from(document.querySelectorAll('.feed-card')).find((c) => c.textContent.includes(${JSON.stringify(title)}))`;
      await session.waitUntil(`${card} !== undefined`);
      await session.execute(`${card}.click();`);
      await session.waitUntil(
        `document.querySelector('.community-detail:not([aria-busy="true"]) .community-post-title')?.textContent === ${JSON.stringify(title)}`,
      );
      await session.waitUntil(
        `Array.from(document.querySelectorAll('.community-detail .community-images img')).filter((img) => img.complete && img.naturalWidth > 0).length === 1`,
      );
    });
  });
});
