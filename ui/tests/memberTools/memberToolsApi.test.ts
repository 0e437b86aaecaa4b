import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addFriendMember,
  blockFriendMember,
  fetchBalanceLog,
  fetchFriends,
  fetchOwnedVouchers,
  fetchPointsLog,
  fetchPointsRules,
  fetchVoucherTemplates,
  friendFromRecord,
  receiveVoucher,
  redeemRechargeCard,
  removeFriendMember,
  searchMembers,
  setFriendAlias,
  voucherFromRecord,
  voucherTemplateFromRecord,
} from '@/api/memberTools';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => {
  service.reset();
});

const page = (data: unknown, hasMore = false) => ({ data, hasMore, pageTotal: 1 });

describe('the balance history', () => {
  it.each([
    {
      name: 'recharge',
      row: { lg_type: 'recharge', lg_av_amount: '1,200.50' },
      title: '充值',
      value: 1200.5,
      positive: true,
    },
    {
      name: 'ORDER_PAY in capitals takes the title but counts as a gain',
      row: { lg_type: 'ORDER_PAY', lg_av_amount: '30' },
      title: '订单支付',
      value: 30,
      positive: true,
    },
    {
      name: 'order_pay as sent is a spending',
      row: { lg_type: 'order_pay', lg_av_amount: '30' },
      title: '订单支付',
      value: 30,
      positive: false,
    },
    {
      name: 'cash_apply with a positive amount is a spending',
      row: { type: 'cash_apply', pdc_amount: '50' },
      title: '提现申请',
      value: 50,
      positive: false,
    },
    {
      name: 'plus 1 is a gain whatever the type',
      row: { lg_type: 'cash_pay', lg_av_amount: '-8', plus: '1' },
      title: '提现完成',
      value: 8,
      positive: true,
    },
    {
      name: 'plus true',
      row: { lg_type: 'order_freeze', lg_av_amount: '-8', plus: true },
      title: '订单冻结',
      value: 8,
      positive: true,
    },
    {
      name: 'a negative amount',
      row: { lg_type: 'refund', available_amount: '-3' },
      title: '退款',
      value: 3,
      positive: false,
    },
    {
      name: 'an unknown type',
      row: { lg_type: 'lottery', pdr_amount: '5' },
      title: '余额变动',
      value: 5,
      positive: true,
    },
    { name: 'no type', row: { lg_av_amount: '0' }, title: '余额变动', value: 0, positive: false },
  ])('$name', async ({ row, title, value, positive }) => {
    service.getPage.mockResolvedValueOnce(page([{ date: '2026-12-01', list: [row] }]));
    const { rows } = await fetchBalanceLog('zh-Hans');
    expect(rows[0]).toMatchObject({ title, value, positive, description: title });
  });

  it('asks by page, concatenates the day groups and makes ids of the date or the page and the position', async () => {
    service.getPage.mockResolvedValueOnce(
      page(
        {
          a: {
            date: '2026-12-01',
            list: [
              {
                lg_id: '9',
                lg_type: 'recharge',
                lg_av_amount: '1',
                lg_desc: '充值卡 <b>A1</b>',
                lg_add_time_text: '12-01 10:00',
              },
              { id: '8', lg_type: 'cash_del', lg_av_amount: '1' },
              { lg_type: 'cash_del', lg_av_amount: '1', add_time_text: '12-01 09:00' },
            ],
          },
          b: { list: [{ lg_type: 'recharge', lg_av_amount: '2' }] },
        },
        true,
      ),
    );
    const answer = await fetchBalanceLog('ko', 3);
    expect(service.getPage).toHaveBeenCalledWith('member_fund', 'predepositlog', { curpage: 3 });
    expect(answer.hasMore).toBe(true);
    expect(answer.rows.map((row) => [row.id, row.date, row.title, row.description])).toEqual([
      ['9', '12-01 10:00', '충전', '充值卡 A1'],
      ['8', '2026-12-01', '출금 취소', '출금 취소'],
      ['2026-12-01-2', '12-01 09:00', '출금 취소', '출금 취소'],
      ['3-0', '', '충전', '충전'],
    ]);
  });
});

describe('the points history and rules', () => {
  it('maps stages, signs and descriptions, Chinese first even in the Korean UI', async () => {
    service.getPage.mockResolvedValue(
      page(
        {
          log_list: [
            {
              pl_id: '1',
              pl_stage: 'signin',
              pl_points: '-20',
              pl_desc_zh: '签到',
              pl_desc_ko: '출석',
              pl_addtime_text: 'd1',
            },
            { pl_stage: 'SYSTEM', pl_points: 0, pl_desc_ko: '관리', stagetext: '管理 관리', created_at: 'd2' },
            { stage: 'gift', points: '1,000' },
          ],
        },
        true,
      ),
    );
    const korean = await fetchPointsLog('ko', 2);
    expect(service.getPage).toHaveBeenCalledWith('member_points', 'pointslog', { curpage: 2 });
    expect(korean.hasMore).toBe(true);
    expect(korean.rows).toEqual([
      { id: '1', date: 'd1', title: '매일 출석', description: '签到', value: 20, positive: false },
      { id: '2-1', date: 'd2', title: '포인트 관리', description: '관리', value: 0, positive: true },
      { id: '2-2', date: '', title: '포인트 변동', description: '포인트 변동', value: 1000, positive: true },
    ]);
    const chinese = await fetchPointsLog('zh-Hans', 2);
    expect(chinese.rows[1].description).toBe('管理');
  });

  it('reads the rules, an absent record as zeros', async () => {
    service.get.mockResolvedValueOnce({
      rules: {
        points_isuse: '1',
        points_reg: '100',
        points_login: '5',
        points_comments: '10',
        points_orderrate: '1.5',
        points_ordermax: '1,000',
      },
    });
    expect(await fetchPointsRules()).toEqual({
      enabled: true,
      registration: 100,
      login: 5,
      review: 10,
      orderRate: 1.5,
      orderMaximum: 1000,
    });
    expect(service.get).toHaveBeenCalledWith('member_points', 'points_rule');
    service.get.mockResolvedValueOnce({});
    expect(await fetchPointsRules()).toEqual({
      enabled: false,
      registration: 0,
      login: 0,
      review: 0,
      orderRate: 0,
      orderMaximum: 0,
    });
  });
});

describe('vouchers and offers', () => {
  it('reads a held voucher from its own or its template fields', () => {
    expect(
      voucherFromRecord(
        {
          voucher_id: 7,
          voucher_t_title: '满减 쿠폰',
          store_name: '延吉店',
          voucher_t_price: '10',
          voucher_limit: '1,00',
          voucher_end_date: '2027-01-01',
        },
        'zh-Hans',
      ),
    ).toEqual({
      id: '7',
      title: '满减',
      storeName: '延吉店',
      amount: 10,
      minimum: 100,
      expiresAt: '2027-01-01',
      state: '1',
    });
  });

  it('reads an offer, drops one without an id', () => {
    expect(voucherTemplateFromRecord({ title: 'no id' }, 'ko')).toBeNull();
    expect(
      voucherTemplateFromRecord(
        {
          id: '5',
          title: 'T',
          store_name: 'S',
          voucher_t_price: '20',
          voucher_t_limit_text: '99',
          can_receive: '0',
          receive_message: '已领取',
          owned_count: '1',
          remaining_count: '3',
        },
        'ko',
      ),
    ).toEqual({
      id: '5',
      templateId: '5',
      title: 'T',
      storeName: 'S',
      amount: 20,
      minimum: 99,
      expiresAt: '',
      state: 'template',
      canReceive: false,
      receiveMessage: '已领取',
      ownedCount: 1,
      remainingCount: 3,
    });
  });
});

describe('friends', () => {
  it.each([
    { relation: 'blocked', zh: '已屏蔽', ko: '차단됨' },
    { relation: 'PENDING', zh: '申请中', ko: '요청 중' },
    { relation: 'requested', zh: '申请中', ko: '요청 중' },
    { relation: 'accepted', zh: '好友', ko: '친구' },
    { relation: 'ignored', zh: '会员', ko: '회원' },
    { relation: '', zh: '会员', ko: '회원' },
  ])('relation "$relation"', ({ relation, zh, ko }) => {
    expect(friendFromRecord({ member_id: 1, friend_status: relation }, 'zh-Hans')?.status).toBe(zh);
    expect(friendFromRecord({ member_id: 1, friendStatus: relation }, 'ko')?.status).toBe(ko);
  });

  it('names a friend by the alias, else the name; drops one without an id', () => {
    expect(friendFromRecord({ name: 'x' }, 'ko')).toBeNull();
    expect(friendFromRecord({ id: '3', friendAlias: '老王', raw_name: '王', avatar: 'a.png' }, 'ko')).toEqual({
      id: '3',
      alias: '老王',
      name: '老王',
      avatar: 'a.png',
      relation: 'none',
      status: '회원',
    });
    expect(
      friendFromRecord(
        { member_id: '4', friend_alias: '', member_name: 'kim', member_avatar_url: 'm.png', friend_status: 'Accepted' },
        'ko',
      ),
    ).toMatchObject({
      alias: '',
      name: 'kim',
      avatar: 'm.png',
      relation: 'accepted',
    });
  });
});

describe('the call forms', () => {
  it('asks the lists with their fixed parameters and no locale', async () => {
    service.get.mockResolvedValue({ friend_list: [{ member_id: 1 }, {}], member_list: { a: { id: 2 } } });
    service.postPage.mockResolvedValue(
      page({ voucher_list: [{ voucher_id: 1 }], template_list: [{ voucher_t_id: 2 }] }, true),
    );
    expect((await fetchFriends('zh-Hans')).map((f) => f.id)).toEqual(['1']);
    expect((await searchMembers('kim', 'zh-Hans')).map((f) => f.id)).toEqual(['2']);
    expect(await fetchOwnedVouchers('zh-Hans', 2)).toMatchObject({ vouchers: [{ id: '1' }], hasMore: true });
    expect(await fetchVoucherTemplates('zh-Hans')).toMatchObject({ templates: [{ templateId: '2' }], hasMore: true });
    expect(service.get.mock.calls).toEqual([
      ['member_friend', 'list', { include_blocked: 0, limit: 80 }],
      ['member_friend', 'search', { keyword: 'kim', limit: 30 }],
    ]);
    expect(service.postPage.mock.calls).toEqual([
      ['member_voucher', 'voucher_list', { curpage: 2, voucher_state: 1 }],
      ['member_voucher', 'template_list', { curpage: 1 }],
    ]);
  });

  it('sends the actions in their forms', async () => {
    service.post.mockResolvedValue(null);
    service.postJson.mockResolvedValue(null);
    await redeemRechargeCard('  RC-0001 \n');
    await receiveVoucher('12');
    await addFriendMember(42);
    await setFriendAlias('42', '');
    await removeFriendMember('42');
    await blockFriendMember('43');
    expect(service.post.mock.calls).toEqual([
      ['member_fund', 'rechargecard_add', { rc_sn: 'RC-0001' }],
      ['member_voucher', 'voucher_freeex', { tid: '12' }],
    ]);
    expect(service.postJson.mock.calls).toEqual([
      ['member_friend', 'add', { member_id: '42', source_type: 'desktop_friend_manage' }],
      ['member_friend', 'alias', { member_id: '42', alias: '' }],
      ['member_friend', 'delete', { member_id: '42' }],
      ['member_friend', 'block', { member_id: '43' }],
    ]);
  });
});
