// The member tools dialog in the real window: page-side expressions, the texts the tests expect
// in both languages, and the sandbox's card printer.
import assert from 'node:assert/strict';

export const toolsTexts = {
  'zh-Hans': {
    titles: {
      balance: '余额明细',
      points: '积分明细',
      favorites: '收藏管理',
      friends: '好友管理',
      vouchers: '优惠券',
    },
    rechargeSuccess: '充值成功。',
    rechargeFailed: '无法使用该充值卡。',
    aliasPrompt: '请输入好友备注，留空可删除备注。',
    aliasSaved: '好友备注已保存。',
    friendAdded: '已添加好友。',
    voucherReceived: '优惠券已领取。',
    favoriteRemoveConfirm: '确定取消收藏该内容吗？',
    favoriteRemoved: '已取消收藏。',
    relations: { none: '会员', requested: '申请中', accepted: '好友' },
  },
  ko: {
    titles: {
      balance: '잔액 내역',
      points: '포인트 내역',
      favorites: '찜 관리',
      friends: '친구 관리',
      vouchers: '쿠폰',
    },
    rechargeSuccess: '충전이 완료되었습니다.',
    rechargeFailed: '충전카드를 등록하지 못했습니다.',
    aliasPrompt: '친구 별명을 입력하세요. 비우면 별명이 삭제됩니다.',
    aliasSaved: '친구 별명을 저장했습니다.',
    friendAdded: '친구로 추가했습니다.',
    voucherReceived: '쿠폰을 받았습니다.',
    favoriteRemoveConfirm: '이 항목을 찜에서 삭제할까요?',
    favoriteRemoved: '찜에서 삭제했습니다.',
    relations: { none: '회원', requested: '요청 중', accepted: '친구' },
  },
};

export const MODES = ['balance', 'points', 'vouchers', 'favorites', 'friends'];

/** The dialog's accessible name, or null while it is closed. */
export const dialogName = `(document.querySelector('.member-tools-dialog[role="dialog"]')?.getAttribute('aria-label') ?? null)`;

/** The dialog shows `mode` with its first page in (no spinner). */
export function modeShown(mode) {
  return `!!document.querySelector('.member-tools-body[data-mode="${mode}"]') && !document.querySelector('.member-tools-loading')`;
}

/** The foot's notice and error lines ('' when not shown). */
export const toolsNotice = `(document.querySelector('.member-tools-notice')?.textContent ?? '')`;
export const toolsError = `(document.querySelector('.member-tools-error')?.textContent ?? '')`;

/** The value one of the profile's counters shows. */
export function counterValue(mode) {
  return `(document.querySelector('.profile-counter[data-counter="${mode}"] .profile-counter-value')?.innerText ?? '')`;
}

/** The ledger's rows as [title, value] pairs, in order. */
export const ledgerRows = `Array.from(document.querySelectorAll('.member-tools-row'), (row) => [row.querySelector('.member-tools-row-title').textContent, row.querySelector('.member-tools-row-value').textContent])`;

/** Friends (or search results with `.member-tools-result`) as {id, name, status, canAdd}. */
export function memberEntries(selector = '.member-tools-friend') {
  return `Array.from(document.querySelectorAll('${selector}'), (entry) => ({
    id: entry.dataset.memberId,
    name: entry.querySelector('.member-tools-friend-name').textContent,
    status: entry.querySelector('.member-tools-friend-status').textContent,
    canAdd: !!entry.querySelector('.member-tools-add'),
  }))`;
}

/** The vouchers of the tab on show as {title, receivable} (receivable: null for a held one). */
export const voucherEntries = `Array.from(document.querySelectorAll('.member-tools-vouchers > .member-tools-voucher'), (entry) => ({
  title: entry.querySelector('.member-tools-voucher-title').textContent,
  receivable: entry.querySelector('.member-tools-receive') ? !entry.querySelector('.member-tools-receive').disabled : null,
}))`;

/** The voucher tab on show: 'owned' or 'available'. */
export const voucherTab = `(document.querySelector('.member-tools-voucher-tabs .active')?.dataset.tab ?? '')`;

/** Issues a recharge card worth `amount` fen; answers its number. */
export async function issueRechargeCard(sandbox, amount) {
  const answer = await sandbox.control('POST', '/sandbox/funds/recharge-card', { amount });
  assert.equal(answer.status, 200, answer.text);
  assert.equal(answer.json.amount, amount);
  return answer.json.number;
}
