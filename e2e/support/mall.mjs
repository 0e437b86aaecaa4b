// The mall in a page: page-side expressions and the texts the tests expect. The expressions run
// in Chromium (page.waitForFunction/evaluate) and in the real window (session.waitUntil/execute)
// alike.
import assert from 'node:assert/strict';

export const mallTexts = {
  'zh-Hans': {
    title: 'Tamwick商城',
    all: '全部',
    catalog: '商品',
    cart: '购物车',
    added: '已加入购物车。',
    cartUpdated: '已更新商品数量。',
    cartRemoved: '已从购物车删除。',
    actionFailed: '操作失败，请稍后重试。',
    emptyCart: '购物车还是空的。',
    stock: (count) => `库存 ${count} 件`,
  },
  ko: {
    title: 'Tamwick 쇼핑',
    all: '전체',
    catalog: '상품',
    cart: '장바구니',
    added: '장바구니에 담았습니다.',
    cartUpdated: '수량을 변경했습니다.',
    cartRemoved: '장바구니에서 삭제했습니다.',
    actionFailed: '요청을 처리하지 못했습니다.',
    emptyCart: '장바구니가 비어 있습니다.',
    stock: (count) => `재고 ${count}개`,
  },
};

/** The number of product cards shown. */
export const cardCount = `document.querySelectorAll('.mall-view .mall-grid .product-card:not(.mall-placeholder)').length`;

/** The product ids of the cards, in order. */
export const cardIds = `Array.from(document.querySelectorAll('.mall-view .product-card[data-product-id]')).map((card) => card.dataset.productId)`;

/** The id of the product in the detail once its detail is in, or '' while none or loading. */
export const shownProductId = `(document.querySelector('.mall-detail:not([aria-busy="true"]) .mall-product')?.dataset.productId ?? '')`;

/** The catalog has loaded: cards shown, no load under way, a product's detail shown. */
export const mallReady = `${cardCount} > 0 && !document.querySelector('.mall-view .channel-refresh-button:disabled') && ${shownProductId} !== ''`;

/** No load under way. */
export const mallSettled = `!!document.querySelector('.mall-view') && !document.querySelector('.mall-view .channel-refresh-button:disabled')`;

/** Scrolls the catalog panel to its end (the screen then asks for the next page). */
export const scrollCatalogToEnd = `(() => { const pane = document.querySelector('.mall-catalog-panel'); pane.scrollTop = pane.scrollHeight; return pane.scrollHeight; })()`;

/** The notice under the product detail, or ''. */
export const detailNotice = `(document.querySelector('.mall-notice')?.textContent ?? '')`;

/** The notice under the cart, or ''. */
export const cartNotice = `(document.querySelector('.cart-notice')?.textContent ?? '')`;

/** The cart's lines as [product id, quantity] pairs, in order. */
export const cartLines = `Array.from(document.querySelectorAll('.cart-line')).map((line) => [line.dataset.productId, Number(line.querySelector('.mall-quantity-value').textContent)])`;

/** The cart's total as shown, or ''. */
export const cartTotalText = `(document.querySelector('.cart-total')?.textContent ?? '')`;

/** The count pill of the cart tab, or ''. */
export const cartCountPill = `(document.querySelector('.mall-cart-count')?.textContent ?? '')`;

/** The cart tab has loaded. */
export const cartSettled = `!!document.querySelector('.cart-area[aria-busy="false"]') && !document.querySelector('.mall-view .channel-refresh-button:disabled')`;

/** Page-side expression: a price as the mall shows it, with the page's own number conventions. */
export function priceText(amount, locale) {
  const tag = locale === 'ko' ? 'ko-KR' : 'zh-CN';
  return `new Intl.NumberFormat(${JSON.stringify(tag)}, { style: 'currency', currency: 'CNY', minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(${Number(amount)})`;
}

/** Sets a product's stock in the sandbox. */
export async function setStock(sandbox, productId, stock) {
  const answer = await sandbox.control('POST', '/sandbox/mall/stock', { items_id: Number(productId), stock });
  assert.equal(answer.status, 200, answer.text);
}

/** Opens the mall afresh in the real window (by way of the profile) and waits for its catalog. */
export async function openMall(session) {
  await session.execute(`location.hash = '#/profile';`);
  await session.waitUntil(`!document.querySelector('.mall-view')`);
  await session.execute(`location.hash = '#/mall';`);
  await session.waitUntil(mallReady, { timeout: 20000 });
}
