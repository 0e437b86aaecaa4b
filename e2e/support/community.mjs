// The community board in a page: page-side expressions and the texts the tests expect. The
// expressions run in Chromium (page.waitForFunction/evaluate) and in the real window
// (session.waitUntil/execute) alike.
import { listedIds } from './lists.mjs';

export const communityTexts = {
  'zh-Hans': { title: '邻里社区', count: (n) => `共 ${n} 条`, like: '点赞', comments: '评论', history: '最近搜索' },
  ko: {
    title: '지역 커뮤니티',
    count: (n) => `게시물 ${n}개`,
    like: '좋아요',
    comments: '댓글',
    history: '최근 검색어',
  },
};

/** The number of feed cards in the document (far from view a block of cards is left out). */
export const cardCount = `document.querySelectorAll('.community-view .feed-card').length`;

/** The post ids of the feed cards in the document, in order. */
export const cardIds = `Array.from(document.querySelectorAll('.community-view .feed-card')).map((card) => card.dataset.postId)`;

/** The number of posts in the feed, as the count above it says. */
export const listedCount = `Number(document.querySelector('.community-view .community-meta')?.textContent.match(/\\d+/)?.[0] ?? 0)`;

/** The post ids of every post in the feed, in order, read by scrolling it through. */
export const allCardIds = listedIds('.community-list-pane', 'data-post-id');

/** The id of the post open in the detail pane, or '' while none (or while it loads). */
export const openPostId = `(document.querySelector('.community-detail:not([aria-busy="true"]) .community-post')?.dataset.postId ?? '')`;

/** The feed has loaded (cards shown, first page done, a post open). */
export const feedReady = `${cardCount} > 0 && !document.querySelector('.channel-refresh-button:disabled') && ${openPostId} !== ''`;

/** Scrolls the feed pane to its end (the screen then asks for the next page). */
export const scrollFeedToEnd = `(() => { const pane = document.querySelector('.community-list-pane'); pane.scrollTop = pane.scrollHeight; return pane.scrollHeight; })()`;

/** Texts of the detail pane's like button and comment-count label, and the comments. */
export const detailState = `(() => {
  const pane = document.querySelector('.community-detail');
  return {
    like: pane.querySelector('.community-like-button')?.innerText.trim() ?? '',
    liked: pane.querySelector('.community-like-button')?.classList.contains('active') ?? false,
    count: pane.querySelector('.community-comment-count')?.innerText.trim() ?? '',
    comments: Array.from(pane.querySelectorAll('.community-comment p')).map((p) => p.textContent),
  };
})()`;
