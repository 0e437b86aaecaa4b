import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deleteAccount,
  fetchBlocksAndReports,
  fetchNotificationSetting,
  INVALID_MEMBER_ID,
  newDeletionNonce,
  openServiceDocument,
  saveNotificationSetting,
  sendFeedback,
} from '@/api/settings';
import { apiBase } from '@/api/ServiceClient';
import { HostCommand } from '@/host/HostBridge';
import { fakeHost } from '../support/hostBridge';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => service.reset());
afterEach(() => vi.restoreAllMocks());

describe('the notification setting', () => {
  it.each([
    [{ settings: { receive_message: '0' } }, false],
    [{ settings: { receive_message: 0 } }, false],
    [{ settings: { receive_message: '1' } }, true],
    [{ settings: { receive_message: null } }, true],
    [{ settings: { push_chat: 0 } }, true],
    [{}, true],
  ])('%j reads as %s', async (answer, on) => {
    service.get.mockResolvedValueOnce(answer);
    expect(await fetchNotificationSetting()).toBe(on);
    expect(service.get).toHaveBeenCalledWith('member_message_center', 'settings');
  });

  it.each([
    [false, 0],
    [true, 1],
  ])('saving %s writes all seven fields as %d', async (on, value) => {
    service.post.mockResolvedValueOnce({});
    await saveNotificationSetting(on);
    const [controller, method, form] = service.post.mock.calls[0]!;
    expect([controller, method]).toEqual(['member_message_center', 'save_settings']);
    expect(form).toEqual({
      receive_message: value,
      push_chat: value,
      push_system: value,
      push_interaction: value,
      push_activity: value,
      push_mall: value,
      push_community: value,
    });
  });
});

describe('blocks and reports', () => {
  const blockAnswer = {
    block_list: {
      '7': {
        block_id: '7',
        target_author_name: '',
        author_name: '朴 박민수',
        reason: '骚扰',
        created_at_text: '2026-12-01',
      },
      '8': { id: 8, target_content_title: '旧自行车 자전거', reason: '', created_at_text: '2026-12-02' },
      '9': { author_name: '没有编号' },
    },
  };
  const reportAnswer = {
    inform_list: [
      {
        inform_id: '31',
        inform_store_name: '延吉小店',
        inform_content: '假货',
        inform_state: '2',
        inform_datetime_text: '12-03',
      },
      {
        inform_id: '32',
        inform_items_name: '手机',
        inform_subject_content: '诈骗',
        inform_state: 3,
        inform_handle_message: '已核实',
      },
      { inform_id: '33', inform_items_name: '沙发' },
      { inform_items_name: '没有编号' },
    ],
  };

  function answerBoth() {
    service.get.mockImplementation(async (_controller, method) =>
      method === 'block_list' ? blockAnswer : reportAnswer,
    );
  }

  it('asks for both lists and maps them, dropping records without an id', async () => {
    answerBoth();
    const { blocks, reports } = await fetchBlocksAndReports('zh-Hans');
    expect(service.get.mock.calls).toEqual([
      ['member_ugc_block', 'block_list', { state: 1 }],
      ['member_inform', 'inform_list'],
    ]);
    expect(blocks).toEqual([
      { id: '7', authorName: '朴', title: '', reason: '骚扰', date: '2026-12-01' },
      { id: '8', authorName: '', title: '旧自行车', reason: '', date: '2026-12-02' },
    ]);
    expect(reports).toEqual([
      { id: '31', title: '延吉小店', reason: '假货', state: '已处理', date: '12-03', reply: '' },
      { id: '32', title: '手机', reason: '诈骗', state: '已取消', date: '', reply: '已核实' },
      { id: '33', title: '沙发', reason: '', state: '处理中', date: '', reply: '' },
    ]);
  });

  it('gives the report states in Korean in the Korean UI', async () => {
    answerBoth();
    const { reports } = await fetchBlocksAndReports('ko');
    expect(reports.map((report) => report.state)).toEqual(['처리 완료', '취소', '처리 중']);
  });

  it('fails when either list fails', async () => {
    service.get.mockImplementation(async (_controller, method) => {
      if (method === 'inform_list') throw new Error('NETWORK');
      return blockAnswer;
    });
    await expect(fetchBlocksAndReports('zh-Hans')).rejects.toThrow('NETWORK');
  });
});

it('sends the trimmed feedback', async () => {
  service.post.mockResolvedValueOnce({});
  await sendFeedback('  扫码付款失败\n');
  expect(service.post).toHaveBeenCalledWith('member_feedback', 'feedback_add', { feedback: '扫码付款失败' });
});

describe('opening a document', () => {
  it('hands the Korean privacy page to the host opener inside the host', async () => {
    const host = fakeHost({ [HostCommand.openUrl]: () => null });
    await openServiceDocument('privacy', 'ko');
    expect(host.calls()).toEqual([
      { command: HostCommand.openUrl, args: { url: `${apiBase()}/document/privacy?format=html&lang=ko` } },
    ]);
  });

  it('fails when the host command fails', async () => {
    fakeHost({ [HostCommand.openUrl]: () => Promise.reject(new Error('scope')) });
    await expect(openServiceDocument('service', 'zh-Hans')).rejects.toThrow('scope');
  });

  it('outside the host opens a new context without opener, and a missing window is no failure', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openServiceDocument('service', 'zh-Hans');
    expect(open).toHaveBeenCalledWith(
      `${apiBase()}/document/service?format=html&lang=zh`,
      '_blank',
      'noopener,noreferrer',
    );
  });
});

describe('the account deletion sequence', () => {
  const LOST = new Error('REQUEST_TIMEOUT');
  type Answer = 'deleted' | 'notDeleted' | 'lost' | 'failed';
  const NONCE = '0123456789abcdef0123456789abcdef';

  /** Answers the four requests in turn: deletion, check, deletion, check. */
  function answer(...answers: Answer[]) {
    const queue = [...answers];
    service.post.mockImplementation(async () => {
      const next = queue.shift();
      if (next === 'deleted') return { deleted: 1 };
      if (next === 'notDeleted') return { deleted: '0' };
      if (next === 'lost') throw LOST;
      throw new Error('SECOND_FAILURE');
    });
  }

  const methods = () => service.post.mock.calls.map(([, method]) => method);

  it.each<[string, Answer[], string[], unknown]>([
    ['the first deletion answers', ['deleted'], ['delete_account'], { deleted: 1 }],
    ['the first deletion answers not deleted', ['notDeleted'], ['delete_account'], { deleted: '0' }],
    [
      'the first answer is lost and the check confirms',
      ['lost', 'deleted'],
      ['delete_account', 'deletion_status'],
      { deleted: 1 },
    ],
    [
      'the check says no and the second deletion answers',
      ['lost', 'notDeleted', 'deleted'],
      ['delete_account', 'deletion_status', 'delete_account'],
      { deleted: 1 },
    ],
    [
      'only the second check confirms',
      ['lost', 'failed', 'failed', 'deleted'],
      ['delete_account', 'deletion_status', 'delete_account', 'deletion_status'],
      { deleted: 1 },
    ],
    [
      'nothing confirms: the first error',
      ['lost', 'notDeleted', 'failed', 'failed'],
      ['delete_account', 'deletion_status', 'delete_account', 'deletion_status'],
      LOST,
    ],
  ])('%s', async (_name, answers, expectedMethods, outcome) => {
    answer(...answers);
    const result = deleteAccount('m-10086', NONCE);
    if (outcome instanceof Error) await expect(result).rejects.toBe(outcome);
    else await expect(result).resolves.toEqual(outcome);
    expect(methods()).toEqual(expectedMethods);
  });

  it('sends deletions with the session and checks without it, all under one nonce', async () => {
    answer('lost', 'failed', 'failed', 'failed');
    await expect(deleteAccount('m-10086', NONCE)).rejects.toBe(LOST);
    const deletion = ['desktop_auth', 'delete_account', { confirm: 1, deletion_nonce: NONCE }, { timeout: 8000 }];
    const check = [
      'desktop_auth',
      'deletion_status',
      { member_id: '10086', deletion_nonce: NONCE },
      { auth: false, timeout: 4000 },
    ];
    expect(service.post.mock.calls).toEqual([deletion, check, deletion, check]);
  });

  it('refuses a member id without digits before any request', async () => {
    await expect(deleteAccount('guest')).rejects.toThrow(INVALID_MEMBER_ID);
    expect(service.post).not.toHaveBeenCalled();
  });

  it('makes a fresh version-4 nonce for each attempt', async () => {
    answer('deleted', 'deleted');
    await deleteAccount('10086');
    await deleteAccount('10086');
    const nonces = service.post.mock.calls.map(([, , form]) => (form as { deletion_nonce: string }).deletion_nonce);
    for (const nonce of nonces) expect(nonce).toMatch(/^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$/);
    expect(nonces[0]).not.toBe(nonces[1]);
    expect(newDeletionNonce()).toHaveLength(32);
  });
});
