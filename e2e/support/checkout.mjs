// The checkout dialog and the orders screen in a page: page-side expressions, the texts the tests
// expect, and the sandbox's stand-in for the member's phone.
import assert from 'node:assert/strict';

export const checkoutTexts = {
  'zh-Hans': {
    title: '确认订单',
    paymentTitle: '安全支付',
    pending: '暂未确认支付完成。',
    submitError: '无法创建订单，请检查购物车和收货地址。',
    ordersTitle: '我的订单',
  },
  ko: {
    title: '주문서 확인',
    paymentTitle: '안전 결제',
    pending: '아직 결제 완료를 확인하지 못했습니다.',
    submitError: '주문을 생성하지 못했습니다. 장바구니와 배송지를 확인해 주세요.',
    ordersTitle: '내 주문',
  },
};

/** The dialog's review shows a quote for the chosen address and Place can be pressed. */
export const reviewReady = `!!document.querySelector('.checkout-dialog .checkout-summary .checkout-total') && !!document.querySelector('.checkout-place:not(:disabled)')`;

/** The payment step shows the drawn code (a PNG of the code's text) and nothing is being made. */
export const paymentReady = `(document.querySelector('.checkout-dialog .checkout-qr img')?.src ?? '').startsWith('data:image/png') && !document.querySelector('.checkout-qr-spinner')`;

/** The heading of the open dialog, or ''. */
export const dialogHeading = `(document.querySelector('.checkout-dialog .dialog-header h2')?.textContent ?? '')`;

/** The dialog's error line, or ''. */
export const dialogError = `(document.querySelector('.checkout-dialog .checkout-error')?.textContent ?? '')`;

/** The check button is ready for a press (no confirmation under way). */
export const checkReady = `!!document.querySelector('.checkout-pay-check:not(:disabled)')`;

export const dialogOpen = `!!document.querySelector('.checkout-dialog')`;

/** The orders shown: each card's id, store, state text, goods titles and whether it offers pay-now. */
export const orderCards = `Array.from(document.querySelectorAll('.orders-view .order-card'), (card) => ({
  id: card.dataset.orderId,
  store: card.querySelector('.order-card-store strong').textContent,
  state: card.querySelector('.order-state').textContent,
  goods: Array.from(card.querySelectorAll('.order-goods-title'), (title) => title.textContent),
  payable: !!card.querySelector('.order-pay-now'),
}))`;

/** The orders screen has loaded for the tab `state` ('' for all). */
export function ordersShown(state) {
  return `!!document.querySelector('.orders-view .orders-tab.active[data-state="${state}"]') && !document.querySelector('.orders-view .orders-loading') && !document.querySelector('.orders-refresh:disabled')`;
}

/** The tabs' counters as {state: count}, only those shown. */
export const tabCounts = `Object.fromEntries(Array.from(document.querySelectorAll('.orders-tab'), (tab) => [tab.dataset.state, tab.querySelector('.orders-tab-count')?.textContent ?? null]).filter(([, count]) => count !== null))`;

/** The member's phone, as the sandbox stands in for it. */
export function phone(sandbox) {
  return {
    /** The codes shown to `memberId` and not paid yet, newest first. */
    async waiting(memberId) {
      const answer = await sandbox.control('GET', `/sandbox/payments?member_id=${memberId}`);
      assert.equal(answer.status, 200, answer.text);
      return answer.json.payments;
    },
    /** Pays the code of the pay serial `paySn`. */
    async pay(paySn) {
      const answer = await sandbox.control('POST', '/sandbox/payments/pay', { pay_sn: paySn });
      assert.equal(answer.status, 200, answer.text);
    },
  };
}
