// The member's own accounts behind the member tools (controllers member_fund, member_points,
// member_voucher and member_friend) and the display records they yield. The texts of the
// balance-change types, the points stages and the friend relations belong to these mappings.
import { apiGet, apiGetPage, apiPostForm, apiPostFormPage, apiPostJson } from '@/api/ServiceClient';
import {
  asNumber,
  asServiceRecord,
  firstOf,
  firstText,
  parseNumber,
  recordList,
  textOf,
  type ServiceRecord,
} from '@/api/serviceValues';
import { localizedOrFallback } from '@/i18n/displayText';
import { isKoreanLocale } from '@/i18n/locales';

/** One row of the balance or points history. */
export interface LedgerRow {
  id: string;
  date: string;
  title: string;
  description: string;
  /** Never negative; `positive` tells a gain from a spending. */
  value: number;
  positive: boolean;
}

export interface LedgerPage {
  rows: LedgerRow[];
  hasMore: boolean;
}

export interface PointsRules {
  enabled: boolean;
  registration: number;
  login: number;
  review: number;
  /** A percentage. */
  orderRate: number;
  orderMaximum: number;
}

export interface VoucherEntry {
  id: string;
  title: string;
  storeName: string;
  amount: number;
  /** The order total from which the voucher can be used. */
  minimum: number;
  expiresAt: string;
  state: string;
}

export interface VouchersPage {
  vouchers: VoucherEntry[];
  hasMore: boolean;
}

export interface VoucherTemplate {
  id: string;
  templateId: string;
  title: string;
  storeName: string;
  amount: number;
  minimum: number;
  expiresAt: string;
  state: 'template';
  canReceive: boolean;
  /** The service's reason why the offer cannot be received. */
  receiveMessage: string;
  ownedCount: number;
  remainingCount: number;
}

export interface VoucherTemplatesPage {
  templates: VoucherTemplate[];
  hasMore: boolean;
}

export interface FriendEntry {
  id: string;
  alias: string;
  name: string;
  avatar: string;
  /** Lower-cased: "accepted", "pending", "requested", "blocked", "none"... */
  relation: string;
  /** The relation's text. */
  status: string;
}

export const FRIENDS_LIMIT = 80;
export const MEMBER_SEARCH_LIMIT = 30;
export const FRIEND_SOURCE_TYPE = 'desktop_friend_manage';

type LocaleTexts = readonly [zh: string, ko: string];

function inLocale([zh, ko]: LocaleTexts, locale: string): string {
  return isKoreanLocale(locale) ? ko : zh;
}

const BALANCE_TYPE_TEXTS: Readonly<Record<string, LocaleTexts>> = {
  recharge: ['充值', '충전'],
  cash_apply: ['提现申请', '출금 신청'],
  cash_pay: ['提现完成', '출금 완료'],
  cash_del: ['取消提现', '출금 취소'],
  order_freeze: ['订单冻结', '주문 금액 동결'],
  order_pay: ['订单支付', '주문 결제'],
  order_cancel: ['取消订单', '주문 취소'],
  order_comb_pay: ['订单支付', '주문 결제'],
  refund: ['退款', '환불'],
  other: ['余额变动', '잔액 변동'],
};

const POINTS_STAGE_TEXTS: Readonly<Record<string, LocaleTexts>> = {
  regist: ['会员注册', '회원가입'],
  login: ['登录', '로그인'],
  comments: ['商品评价', '상품 후기'],
  order: ['订单消费', '주문 사용'],
  system: ['积分管理', '포인트 관리'],
  pointorder: ['积分商城消费', '포인트몰 사용'],
  app: ['积分兑换', '포인트 교환'],
  signin: ['每日签到', '매일 출석'],
  other: ['积分变动', '포인트 변동'],
};

const RELATION_TEXTS: Readonly<Record<string, LocaleTexts>> = {
  blocked: ['已屏蔽', '차단됨'],
  pending: ['申请中', '요청 중'],
  requested: ['申请中', '요청 중'],
  accepted: ['好友', '친구'],
  other: ['会员', '회원'],
};

function tableText(table: Readonly<Record<string, LocaleTexts>>, key: string, locale: string): string {
  const lowered = key.toLowerCase();
  const texts = Object.hasOwn(table, lowered) ? table[lowered] : table.other;
  return inLocale(texts, locale);
}

/** The title of a balance change; unknown and missing types read as "other". */
export function balanceTypeText(type: string, locale: string): string {
  return tableText(BALANCE_TYPE_TEXTS, type || 'other', locale);
}

/** The title of a points change; unknown and missing stages read as "other". */
export function pointsStageText(stage: string, locale: string): string {
  return tableText(POINTS_STAGE_TEXTS, stage || 'other', locale);
}

/** The text of a relation to another member; anything unknown is a plain member. */
export function relationText(relation: string, locale: string): string {
  return tableText(RELATION_TEXTS, relation, locale);
}

// Spendings by their type exactly as the service sends it: "ORDER_PAY" with a positive amount is
// a gain.
const SPENDING_TYPES = new Set(['cash_apply', 'cash_pay', 'order_pay', 'order_freeze']);

/** The row at `position` of a day group of the balance history. */
export function balanceRowFromRecord(
  record: ServiceRecord,
  group: { date: string; page: number; position: number },
  locale: string,
): LedgerRow {
  const type = firstText(record, 'lg_type', 'type') || 'other';
  const title = balanceTypeText(type, locale);
  const amount = parseNumber(firstOf(record, 'lg_av_amount', 'available_amount', 'pdr_amount', 'pdc_amount'));
  const plus = record.plus;
  return {
    id: firstText(record, 'lg_id', 'id') || `${group.date || group.page}-${group.position}`,
    date: firstText(record, 'lg_add_time_text', 'add_time_text', 'pdr_add_time_text') || group.date,
    title,
    description: localizedOrFallback(firstOf(record, 'lg_desc', 'description'), locale, title),
    value: Math.abs(amount),
    positive: plus === true || asNumber(plus) === 1 || (amount > 0 && !SPENDING_TYPES.has(type)),
  };
}

/** The row at `position` of a page of the points history. */
export function pointsRowFromRecord(record: ServiceRecord, page: number, position: number, locale: string): LedgerRow {
  const title = pointsStageText(firstText(record, 'pl_stage', 'stage') || 'other', locale);
  const points = parseNumber(firstOf(record, 'pl_points', 'points', 'value'));
  const descriptionFields = isKoreanLocale(locale)
    ? ['pl_desc_zh', 'pl_desc_ko', 'pl_desc', 'stagetext']
    : ['pl_desc_zh', 'pl_desc', 'stagetext'];
  return {
    id: firstText(record, 'pl_id', 'id') || `${page}-${position}`,
    date: firstText(record, 'pl_addtime_text', 'add_time_text', 'created_at'),
    title,
    description: localizedOrFallback(firstOf(record, ...descriptionFields), locale, title),
    value: Math.abs(points),
    positive: points >= 0,
  };
}

export function pointsRulesFromRecord(record: ServiceRecord): PointsRules {
  return {
    enabled: asNumber(record.points_isuse) === 1,
    registration: parseNumber(record.points_reg),
    login: parseNumber(record.points_login),
    review: parseNumber(record.points_comments),
    orderRate: parseNumber(record.points_orderrate),
    orderMaximum: parseNumber(record.points_ordermax),
  };
}

export function voucherFromRecord(record: ServiceRecord, locale: string): VoucherEntry {
  return {
    id: textOf(record.voucher_id),
    title: localizedOrFallback(firstOf(record, 'voucher_title', 'voucher_t_title'), locale),
    storeName: localizedOrFallback(record.store_name, locale),
    amount: parseNumber(firstOf(record, 'voucher_price', 'voucher_t_price')),
    minimum: parseNumber(firstOf(record, 'voucher_limit', 'voucher_t_limit')),
    expiresAt: firstText(record, 'voucher_end_date_text', 'voucher_end_date'),
    state: textOf(record.voucher_state) || '1',
  };
}

/** An offer, or null when it has no template id to receive it by. */
export function voucherTemplateFromRecord(record: ServiceRecord, locale: string): VoucherTemplate | null {
  const id = firstText(record, 'voucher_t_id', 'id');
  if (id === '') return null;
  return {
    id,
    templateId: id,
    title: localizedOrFallback(firstOf(record, 'voucher_t_title', 'title'), locale),
    storeName: localizedOrFallback(firstOf(record, 'voucher_t_storename', 'store_name'), locale),
    amount: parseNumber(firstOf(record, 'voucher_t_price_text', 'voucher_t_price')),
    minimum: parseNumber(firstOf(record, 'voucher_t_limit_text', 'voucher_t_limit')),
    expiresAt: textOf(record.voucher_t_end_date_text),
    state: 'template',
    canReceive: asNumber(record.can_receive) === 1,
    receiveMessage: localizedOrFallback(record.receive_message, locale),
    ownedCount: parseNumber(record.owned_count),
    remainingCount: parseNumber(record.remaining_count),
  };
}

/** A friend or a member found by the search, or null without a member id. */
export function friendFromRecord(record: ServiceRecord, locale: string): FriendEntry | null {
  const id = firstText(record, 'member_id', 'id');
  if (id === '') return null;
  const alias = localizedOrFallback(firstOf(record, 'friend_alias', 'friendAlias'), locale);
  const relation = firstText(record, 'friend_status', 'friendStatus').toLowerCase() || 'none';
  return {
    id,
    alias,
    name: alias || localizedOrFallback(firstOf(record, 'raw_name', 'name', 'member_name'), locale),
    avatar: firstText(record, 'avatar_url', 'avatar', 'member_avatar_url'),
    relation,
    status: relationText(relation, locale),
  };
}

function friendList(value: unknown, locale: string): FriendEntry[] {
  return recordList(value)
    .map((record) => friendFromRecord(record, locale))
    .filter((entry): entry is FriendEntry => entry !== null);
}

/** The balance history of one page: its day groups' rows in order. */
export async function fetchBalanceLog(locale: string, page = 1): Promise<LedgerPage> {
  const answer = await apiGetPage('member_fund', 'predepositlog', { curpage: page });
  const rows = recordList(answer.data).flatMap((group) => {
    const date = textOf(group.date);
    return recordList(group.list).map((record, position) =>
      balanceRowFromRecord(record, { date, page, position }, locale),
    );
  });
  return { rows, hasMore: answer.hasMore };
}

export async function fetchPointsLog(locale: string, page = 1): Promise<LedgerPage> {
  const answer = await apiGetPage('member_points', 'pointslog', { curpage: page });
  const rows = recordList(asServiceRecord(answer.data).log_list).map((record, position) =>
    pointsRowFromRecord(record, page, position, locale),
  );
  return { rows, hasMore: answer.hasMore };
}

export async function fetchPointsRules(): Promise<PointsRules> {
  const answer = asServiceRecord(await apiGet('member_points', 'points_rule'));
  return pointsRulesFromRecord(asServiceRecord(answer.rules));
}

/** The service judges the card number; only the blanks around it are dropped here. */
export async function redeemRechargeCard(cardNumber: string): Promise<void> {
  await apiPostForm('member_fund', 'rechargecard_add', { rc_sn: cardNumber.trim() });
}

/** The vouchers the member holds and can still use. */
export async function fetchOwnedVouchers(locale: string, page = 1): Promise<VouchersPage> {
  const answer = await apiPostFormPage('member_voucher', 'voucher_list', { curpage: page, voucher_state: 1 });
  const vouchers = recordList(asServiceRecord(answer.data).voucher_list).map((record) =>
    voucherFromRecord(record, locale),
  );
  return { vouchers, hasMore: answer.hasMore };
}

export async function fetchVoucherTemplates(locale: string, page = 1): Promise<VoucherTemplatesPage> {
  const answer = await apiPostFormPage('member_voucher', 'template_list', { curpage: page });
  const templates = recordList(asServiceRecord(answer.data).template_list)
    .map((record) => voucherTemplateFromRecord(record, locale))
    .filter((entry): entry is VoucherTemplate => entry !== null);
  return { templates, hasMore: answer.hasMore };
}

export async function receiveVoucher(templateId: string): Promise<void> {
  await apiPostForm('member_voucher', 'voucher_freeex', { tid: templateId });
}

/** The member's friends without the blocked ones, at most FRIENDS_LIMIT. */
export async function fetchFriends(locale: string): Promise<FriendEntry[]> {
  const answer = asServiceRecord(await apiGet('member_friend', 'list', { include_blocked: 0, limit: FRIENDS_LIMIT }));
  return friendList(answer.friend_list, locale);
}

export async function searchMembers(keyword: string, locale: string): Promise<FriendEntry[]> {
  const answer = asServiceRecord(await apiGet('member_friend', 'search', { keyword, limit: MEMBER_SEARCH_LIMIT }));
  return friendList(answer.member_list, locale);
}

export async function addFriendMember(memberId: string | number): Promise<void> {
  await apiPostJson('member_friend', 'add', { member_id: String(memberId), source_type: FRIEND_SOURCE_TYPE });
}

/** The empty alias removes it. */
export async function setFriendAlias(memberId: string, alias: string): Promise<void> {
  await apiPostJson('member_friend', 'alias', { member_id: memberId, alias });
}

export async function removeFriendMember(memberId: string): Promise<void> {
  await apiPostJson('member_friend', 'delete', { member_id: memberId });
}

export async function blockFriendMember(memberId: string): Promise<void> {
  await apiPostJson('member_friend', 'block', { member_id: memberId });
}
