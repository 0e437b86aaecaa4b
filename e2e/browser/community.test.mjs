// The community board in Chromium against the sandbox: browsing, searching with a remembered
// history, categories, endless paging and a post with its comments, in both languages.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import {
  allCardIds,
  communityTexts,
  detailState,
  feedReady,
  listedCount,
  openPostId,
  scrollFeedToEnd,
} from '../support/community.mjs';
import { addGeneratedPosts } from '../support/communitySandbox.mjs';

withApp({ browser: true, sandbox: true }, (app) => {
  for (const locale of ['zh-Hans', 'ko']) {
    const texts = communityTexts[locale];

    describe(`the community board in ${locale}`, () => {
      it('shows the first page, the meta line and the first post', async () => {
        const { page, context, errors } = await app.open('#/community', { locale });
        await page.waitForFunction(feedReady);
        assert.equal(await page.locator('.community-view h1').innerText(), texts.title);
        assert.match(await page.locator('.community-meta').innerText(), new RegExp(`^${texts.count(30)}`));
        const ids = await page.evaluate(allCardIds);
        assert.equal(ids.length, 30);
        assert.equal(await page.evaluate(openPostId), ids[0]);
        assert.equal(
          await page
            .locator('.feed-card')
            .first()
            .evaluate((card) => card.classList.contains('selected')),
          true,
        );
        assert.deepEqual(errors, []);
        await context.close();
      });

      it('searches, remembers the search across a reload, and narrows by category', async () => {
        const { page, context } = await app.open('#/community', { locale });
        await page.waitForFunction(feedReady);
        // Search for the title of a post further down the list (one without a masked number):
        // the request carries it and the post is among the results.
        const cards = page.locator('.feed-card');
        let wanted = null;
        for (let index = 4; index < 30 && !wanted; index += 1) {
          // textContent: cards off screen are not laid out, and their innerText is empty.
          const text = (await cards.nth(index).locator('.feed-card-title').textContent()).trim();
          if (text !== '' && !text.includes('*'))
            wanted = { id: await cards.nth(index).getAttribute('data-post-id'), title: text };
        }
        assert.ok(wanted, 'a post with a plain title');
        const title = wanted.title;
        const searched = page.waitForRequest((request) => {
          const url = new URL(request.url());
          return url.pathname.endsWith('/section_feed') && url.searchParams.get('keyword') === title;
        });
        const input = page.locator('.search-field input');
        await input.fill(title);
        await input.press('Enter');
        await searched;
        await page.waitForFunction(
          (id) =>
            !document.querySelector('.channel-refresh-button:disabled') &&
            document.querySelector(`.feed-card[data-post-id="${id}"]`),
          wanted.id,
        );
        await page.reload();
        await page.waitForFunction(feedReady);
        await page.locator('.search-field input').focus();
        assert.equal(await page.locator('.search-suggestion-section header span').first().innerText(), texts.history);
        assert.equal((await page.locator('.search-history-chip button').first().innerText()).trim(), title);

        // A category: every card carries its name.
        await page.locator('.community-view h1').click();
        const category = page.locator('.category-row button').nth(1);
        const name = (await category.innerText()).trim();
        await category.click();
        await page.waitForFunction(
          (label) =>
            document.querySelector('.category-row button.active')?.innerText.trim() === label &&
            !document.querySelector('.channel-refresh-button:disabled') &&
            document.querySelectorAll('.feed-card').length > 0,
          name,
        );
        // textContent: cards off screen are not laid out, and their innerText is empty.
        const labels = await page.locator('.feed-card .status').allTextContents();
        assert.deepEqual(new Set(labels.map((label) => label.trim())), new Set([name]));
        assert.equal(await page.locator('.category-row button').first().innerText(), locale === 'ko' ? '전체' : '全部');
        await context.close();
      });

      it('pages on as the feed is scrolled, each post once, and opens a post with its comments', async () => {
        // Enough posts for three pages in either language.
        await addGeneratedPosts(app.sandbox, 60);
        const { page, context } = await app.open('#/community', { locale });
        await page.waitForFunction(feedReady);
        for (const shown of [60, 90]) {
          await page.evaluate(scrollFeedToEnd);
          await page.waitForFunction(`${listedCount} >= ${shown}`);
        }
        const ids = await page.evaluate(allCardIds);
        assert.equal(ids.length, 90);
        assert.equal(new Set(ids).size, ids.length);
        assert.match(await page.locator('.community-meta').innerText(), new RegExp(`^${texts.count(90)}`));

        // A post whose card counts comments: the pane lists them and counts what it lists.
        const withComments = page
          .locator('.feed-card')
          .filter({ has: page.locator('.feed-card-counts span:nth-child(2)', { hasNotText: /^0$/ }) });
        const card = withComments.first();
        const id = await card.getAttribute('data-post-id');
        await card.click();
        await page.waitForFunction(
          (want) =>
            document.querySelector('.community-detail:not([aria-busy="true"]) .community-post')?.dataset.postId ===
            want,
          id,
        );
        const detail = await page.evaluate(detailState);
        assert.ok(detail.comments.length > 0);
        assert.equal(detail.count, `${texts.comments} ${detail.comments.length}`);
        assert.match(detail.like, new RegExp(`^${texts.like} \\d+$`));
        assert.equal(await page.locator('.community-comment-form textarea').isDisabled(), true);
        await context.close();
      });
    });
  }
});
