// The community board in the real window: a signed-in member likes and comments on a post (a
// long comment too), and both are still there after a reload.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInBySms } from '../support/auth.mjs';
import { communityTexts, detailState, feedReady, openPostId } from '../support/community.mjs';

const texts = communityTexts['zh-Hans'];

withApp({ desktop: true, sandbox: true }, (app) => {
  /** Opens the board and waits until its first page and the first post have loaded. */
  async function openBoard(session) {
    await session.execute(`location.hash = '#/community';`);
    await session.waitUntil(feedReady, { timeout: 20000 });
  }

  /** Opens the post `id` from the feed and waits for its detail and comments. */
  async function openPost(session, id) {
    await (await session.find(`.feed-card[data-post-id="${id}"]`)).click();
    await session.waitUntil(`${openPostId} === ${JSON.stringify(id)}`);
  }

  describe('liking and commenting', () => {
    it('keeps a like and two comments, one of several thousand characters, across a reload', async () => {
      const session = await app.restart();
      await session.execute(`location.hash = '#/profile';`);
      await signInBySms(session, app.sandbox, '13800138000');
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`, { timeout: 10000 });

      await openBoard(session);
      const id = await session.execute(`return ${openPostId};`);
      const before = await session.execute(`return ${detailState};`);
      assert.equal(before.liked, false);
      const likes = Number(before.like.split(' ')[1]);

      await (await session.find('.community-like-button')).click();
      await session.waitUntil(`${detailState}.like === ${JSON.stringify(`${texts.like} ${likes + 1}`)}`);
      assert.equal((await session.execute(`return ${detailState};`)).liked, true);

      const short = `邻居你好 ${Date.now()}`;
      const long = `长评论 ${'这是一段很长的评论，用来确认长文本也能保存。'.repeat(200)}结束`;
      for (const comment of [short, long]) {
        // The long text goes in as pasted; the last characters are typed.
        await session.execute(
          `const field = document.querySelector('.community-comment-form textarea');
           field.value = arguments[0]; field.dispatchEvent(new Event('input', { bubbles: true }));`,
          comment.slice(0, -2),
        );
        await (await session.find('.community-comment-form textarea')).type(comment.slice(-2));
        await (await session.find('.community-comment-form button[type="submit"]')).click();
        await session.waitUntil(`${detailState}.comments.includes(${JSON.stringify(comment)})`);
      }
      // Both shown whole, once each, and counted.
      const after = await session.execute(`return ${detailState};`);
      assert.equal(after.comments.length, before.comments.length + 2);
      assert.deepEqual(
        [short, long].map((comment) => after.comments.filter((shown) => shown === comment).length),
        [1, 1],
      );
      assert.equal(after.count, `${texts.comments} ${after.comments.length}`);
      assert.equal(
        await session.execute(`return document.querySelector('.community-comment-form textarea').value;`),
        '',
      );

      await session.refresh();
      await shellReady(session);
      await session.waitUntil(`${footerIdLine} === 'ID 10001'`);
      await session.waitUntil(feedReady, { timeout: 20000 });
      await openPost(session, id);
      await session.waitUntil(`${detailState}.liked === true`);
      const reloaded = await session.execute(`return ${detailState};`);
      assert.equal(reloaded.like, `${texts.like} ${likes + 1}`);
      assert.ok(reloaded.comments.includes(short));
      assert.ok(reloaded.comments.includes(long));
    });
  });
});
