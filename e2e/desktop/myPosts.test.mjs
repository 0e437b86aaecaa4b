// The member's own posts in the real app against the sandbox: a listing bumped (and asked again
// too early, which sends nothing), its trade status changed and put back when the service refuses
// the next change, a life post edited into another place, a listing deleted after the
// confirmation box — in Chinese and in Korean.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { chooseOption } from '../support/addresses.mjs';
import { footerIdLine, SEEDED_MEMBER_ID, SEEDED_PHONE, signInBySms } from '../support/auth.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { waitFor } from '../support/processes.mjs';

const TEXTS = {
  'zh-Hans': {
    bumped: '内容已擦亮并移至最新位置。',
    bumpWait: /^.+后可以再次擦亮。$/,
    statusChanged: '交易状态已更新。',
    saved: '发布内容已保存。',
    deleteConfirm: '确定删除这条闲置发布吗？',
    deleted: '发布内容已删除。',
    editedTitle: '阳台绿植换新主人',
  },
  ko: {
    bumped: '게시글을 최신 목록으로 끌어올렸습니다.',
    bumpWait: /^.+ 후 다시 끌올할 수 있습니다\.$/,
    statusChanged: '거래 상태를 변경했습니다.',
    saved: '게시글을 수정했습니다.',
    deleteConfirm: '이 중고 등록글을 삭제할까요?',
    deleted: '게시글을 삭제했습니다.',
    editedTitle: '베란다 화분 새 주인 찾아요',
  },
};

const entry = (key) => `.my-post-entry[data-post-key="${key}"]`;
const noticeText = `(document.querySelector('.my-posts-notice')?.innerText ?? '')`;
const errorText = `(document.querySelector('.my-posts-error')?.innerText ?? '')`;
const idle = `!document.querySelector('.my-post-entry.busy')`;

withApp({ desktop: true, sandbox: true }, (app) => {
  /** A fresh sandbox, the screen in `locale`, and the seeded member signed in from its panel. */
  async function openSignedIn(locale) {
    await app.sandbox.control('POST', '/sandbox/reset', {});
    await invokeFromPage(app.session, 'clear_auth_session');
    const session = await app.restart();
    await session.execute(`localStorage.setItem('tamwick.locale', arguments[0]);`, locale);
    await session.refresh();
    await shellReady(session);
    await session.execute(`location.hash = '#/profile/posts';`);
    // Signed out, the screen keeps its header above its own sign-in panel.
    await session.waitFor('.my-posts-view .my-posts-header + .sign-in-required .login-panel');
    await signInBySms(session, app.sandbox, SEEDED_PHONE);
    await session.waitUntil(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, { timeout: 10000 });
    await session.waitFor('.my-post-entry');
    return session;
  }

  /** The key of the first entry that `condition` (a page-side test of the entry element) picks. */
  async function firstKey(session, condition) {
    const key = await session.execute(
      `const found = Array.from(document.querySelectorAll('.my-post-entry')).find((entry) => ${condition});
       return found ? found.dataset.postKey : null;`,
    );
    assert.ok(key, `no entry where ${condition}`);
    return key;
  }

  async function callsOf(method) {
    return (await app.sandbox.control('GET', '/sandbox/calls')).json?.methods?.[method] ?? 0;
  }

  for (const locale of ['zh-Hans', 'ko']) {
    describe(`my posts in ${locale}`, () => {
      it('bumps, changes the trade status, edits a place and deletes, as the member', async () => {
        const texts = TEXTS[locale];
        const session = await openSignedIn(locale);

        // A bump, then a second one before the wait is over: a notice and no request.
        const bumped = await firstKey(
          session,
          `entry.dataset.postKey.startsWith('used-') && entry.querySelector('.my-post-bump') && !entry.querySelector('.my-post-wait')`,
        );
        await app.sandbox.control('POST', '/sandbox/calls/reset', {});
        await session.clickInView(`${entry(bumped)} .my-post-bump`);
        await session.waitUntil(`${noticeText} === ${JSON.stringify(texts.bumped)}`, { timeout: 10000 });
        await session.waitFor(`${entry(bumped)} .my-post-wait`);
        assert.equal(await callsOf('member_personal_store/bump_items'), 1);
        await session.clickInView(`${entry(bumped)} .my-post-bump`);
        await session.waitUntil(`${noticeText} !== ${JSON.stringify(texts.bumped)}`);
        assert.match(await session.execute(`return ${noticeText};`), texts.bumpWait);
        assert.equal(await callsOf('member_personal_store/bump_items'), 1);

        // The trade status: one change taken, the next refused and put back.
        const statusMenu = `${entry(bumped)} .my-post-trade-status`;
        await chooseOption(session, statusMenu, 'reserved');
        await session.waitUntil(`${noticeText} === ${JSON.stringify(texts.statusChanged)} && ${idle}`, {
          timeout: 10000,
        });
        await app.sandbox.control('POST', '/sandbox/fault', {
          method: 'member_personal_store/update_trade_status',
          code: 500,
          error: '状态修改失败',
        });
        try {
          await chooseOption(session, statusMenu, 'paused');
          await session.waitUntil(`${errorText} !== '' && ${idle}`, { timeout: 10000 });
          assert.equal(
            await session.execute(`return document.querySelector(arguments[0]).value;`, statusMenu),
            'reserved',
          );
        } finally {
          await app.sandbox.control('DELETE', '/sandbox/fault');
        }

        // A life post edited: a new title and another city, kept by the service.
        const edited = await firstKey(session, `entry.dataset.postKey.startsWith('life-')`);
        await session.clickInView(`${entry(edited)} .my-post-edit`);
        await session.waitFor('.my-post-dialog');
        await session.waitUntil(`document.querySelectorAll('.my-post-dialog .region-city option').length > 2`);
        const city = await session.execute(
          `const menu = document.querySelector('.my-post-dialog .region-city');
           return Array.from(menu.options).map((option) => option.value).find((value) => value !== '' && value !== menu.value);`,
        );
        const title = `${texts.editedTitle} ${Date.now() % 100000}`;
        await session.execute(
          `const input = document.querySelector('.my-post-form-title');
           input.value = arguments[0];
           input.dispatchEvent(new Event('input', { bubbles: true }));`,
          title,
        );
        await chooseOption(session, '.my-post-dialog .region-city', city);
        await session.waitUntil(`!document.querySelector('.my-post-save').disabled`);
        await session.clickInView('.my-post-save');
        await session.waitUntil(`!document.querySelector('.my-post-dialog')`, { timeout: 10000 });
        // The editor closes first; the notice follows once the list has loaded again.
        await session.waitUntil(`${noticeText} === ${JSON.stringify(texts.saved)}`, { timeout: 10000 });
        await session.waitUntil(
          `document.querySelector(${JSON.stringify(`${entry(edited)} .my-post-title`)})?.innerText === ${JSON.stringify(title)}`,
        );
        // The list shows what the service keeps: after a reload the editor opens on the new city.
        await session.refresh();
        await shellReady(session);
        await session.waitFor(`${entry(edited)} .my-post-edit`);
        await session.clickInView(`${entry(edited)} .my-post-edit`);
        await session.waitUntil(
          `document.querySelector('.my-post-dialog .region-city')?.value === ${JSON.stringify(city)}`,
        );
        await session.clickInView('.my-post-cancel');
        await session.waitUntil(`!document.querySelector('.my-post-dialog')`);

        // A listing deleted after the confirmation box, gone without a reload.
        const deleted = await firstKey(
          session,
          `entry.dataset.postKey.startsWith('used-') && entry.dataset.postKey !== ${JSON.stringify(bumped)}`,
        );
        await session.clickInView(`${entry(deleted)} .my-post-delete`);
        assert.equal(
          await waitFor(() => session.alertText().catch(() => null), { what: 'the confirmation box' }),
          texts.deleteConfirm,
        );
        await session.acceptAlert();
        await session.waitUntil(`${noticeText} === ${JSON.stringify(texts.deleted)}`, { timeout: 10000 });
        assert.equal(
          await session.execute(`return Boolean(document.querySelector(arguments[0]));`, entry(deleted)),
          false,
        );
        await session.refresh();
        await shellReady(session);
        await session.waitFor('.my-post-entry');
        assert.equal(
          await session.execute(`return Boolean(document.querySelector(arguments[0]));`, entry(deleted)),
          false,
        );
      });
    });
  }
});
