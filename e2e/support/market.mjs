// The second-hand market in a page: page-side expressions, the texts the tests expect and the
// sandbox's market controls. The expressions run in Chromium (page.waitForFunction/evaluate)
// and in the real window (session.waitUntil/execute) alike.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { listedIds } from './lists.mjs';

export const marketTexts = {
  'zh-Hans': {
    title: '附近闲置交易',
    count: (n) => `${n}件商品`,
    all: '全部',
    loginRequired: '请登录后使用。',
    favoriteAdded: '已加入收藏。',
    favoriteRemoved: '已取消收藏。',
    reportConfirm: '是否向平台举报该商品？',
    reported: '举报已提交。',
    blockConfirm: '是否屏蔽该卖家的内容？',
    blocked: '已屏蔽该卖家。',
    linkCopied: '商品链接已复制。',
    favorite: '收藏',
  },
  ko: { title: '동네 중고거래', count: (n) => `${n}개의 상품`, all: '전체' },
};

/** The number of listing cards in the document (far from view a block of cards is left out). */
export const cardCount = `document.querySelectorAll('.market-view .market-card').length`;

/** The item ids of the cards in the document, in order. */
export const cardIds = `Array.from(document.querySelectorAll('.market-view .market-card')).map((card) => card.dataset.itemId)`;

/** The number of listings in the list, as the count above it says. */
export const listedCount = `Number(document.querySelector('.market-view .market-count')?.textContent.match(/\\d+/)?.[0] ?? 0)`;

/** The item ids of every listing in the list, in order, read by scrolling it through. */
export const allCardIds = listedIds('.market-list-pane', 'data-item-id');

/** The seller ids of every listing in the list, in order, read in the real window of `session`
 *  by scrolling the list through. */
export async function listedSellerIds(session) {
  const answer = await session.executeAsync(`return await ${listedIds('.market-list-pane', 'data-seller-id')};`);
  if (!answer.ok) throw new Error(`the market's sellers: ${answer.error}`);
  return answer.value;
}

/** The id of the listing in the detail pane once its detail is in, or '' while none or loading. */
export const shownItemId = `(document.querySelector('.market-detail:not([aria-busy="true"]) .market-item')?.dataset.itemId ?? '')`;

/** The list has loaded: cards shown, the first page done, a listing's detail shown. */
export const marketReady = `${cardCount} > 0 && !document.querySelector('.market-view .channel-refresh-button:disabled') && ${shownItemId} !== ''`;

/** Scrolls the list pane to its end (the screen then asks for the next page). */
export const scrollListToEnd = `(() => { const pane = document.querySelector('.market-list-pane'); pane.scrollTop = pane.scrollHeight; return pane.scrollHeight; })()`;

/** The market's dialog: its role and text, or null while closed. */
export const marketDialog = `(() => {
  const box = document.querySelector('.market-dialog');
  return box ? { role: box.getAttribute('role'), message: box.querySelector('.market-dialog-message').textContent } : null;
})()`;

/** The notice under the detail, or ''. */
export const marketNotice = `(document.querySelector('.market-notice')?.textContent ?? '')`;

/** The detail pane's favourite state and count line. */
export const favoriteState = `(() => ({
  pressed: document.querySelector('.market-favorite-button')?.getAttribute('aria-pressed') === 'true',
  count: document.querySelector('.market-favorites')?.textContent.trim() ?? '',
}))()`;

/** The share link the screen builds for an item on the sandbox's origin. */
export function shareLink(origin, itemId) {
  return `${origin}/shop/index.php?_Action=items&_Method=detail&items_id=${itemId}`;
}

/** Adds `count` generated listings to the market. */
export async function addGeneratedListings(sandbox, count) {
  const answer = await sandbox.control('POST', '/sandbox/market/generate', { count });
  if (answer.status !== 200) throw new Error(`the sandbox did not add listings: ${answer.status} ${answer.text}`);
  return answer.json;
}

/** Every report members made, newest first. */
export async function marketReports(sandbox) {
  const answer = await sandbox.control('GET', '/sandbox/market/reports');
  if (answer.status !== 200) throw new Error(`the sandbox did not list reports: ${answer.status} ${answer.text}`);
  return answer.json.reports;
}

/**
 * The display of the app under test, read from the environment of the app process that this
 * test process started (the harness keeps its environment to itself).
 */
export function appDisplay() {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // The process has gone meanwhile.
    }
  }
  const queue = [...(children.get(process.pid) ?? [])];
  while (queue.length) {
    const pid = queue.shift();
    try {
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      const display = environ.find((entry) => entry.startsWith('DISPLAY='));
      if (display) return display.slice('DISPLAY='.length);
    } catch {
      // Gone, or not ours to read.
    }
    queue.push(...(children.get(pid) ?? []));
  }
  throw new Error('no display found among the processes this test started');
}

/** The text on the X clipboard of `display`, read back with xclip (installed by the setup). */
export function readSystemClipboard(display) {
  const result = spawnSync('xclip', ['-o', '-selection', 'clipboard'], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
    timeout: 10000,
  });
  if (result.error) throw new Error(`xclip could not run: ${result.error.message}`);
  if (result.status !== 0) throw new Error(`xclip could not read the clipboard: ${result.stderr}`);
  return result.stdout;
}
