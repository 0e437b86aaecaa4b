import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fetchChatConversations,
  fetchMessageItems,
  fetchMessageSummary,
  markMessagesRead,
  prepareTradeChat,
  pullChatMessages,
  sendChatMessage,
  setConversationActive,
} from '@/api/chat';
import { service } from '../support/serviceClient';
import { conversationEntry } from './fixtures';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => service.reset());

describe('the summary', () => {
  it('gives the five categories in order, counts read as numbers, missing ones empty', async () => {
    service.get.mockResolvedValue({
      categories: {
        community: { count: 'x', preview: '新帖 새 글' },
        mall: { count: '3', preview: '<b>订单</b>&amp;发货', display_time: '10:20' },
        system: { count: 2 },
        interaction: null,
      },
    });
    const summaries = await fetchMessageSummary('zh-Hans');
    expect(service.get).toHaveBeenCalledWith('member_message_center', 'summary');
    expect(summaries).toEqual([
      { key: 'system', count: 2, preview: '', displayTime: '' },
      { key: 'interaction', count: 0, preview: '', displayTime: '' },
      { key: 'activity', count: 0, preview: '', displayTime: '' },
      { key: 'mall', count: 3, preview: '订单 &发货', displayTime: '10:20' },
      { key: 'community', count: 0, preview: '新帖', displayTime: '' },
    ]);
  });
});

describe('message entries', () => {
  // Alternative fields, empty and zero values that must be skipped, Korean in Chinese fields.
  const awkward = {
    id: 0,
    conversation_key: 'ck-9',
    title: '',
    member_name: '<i>박</i>&nbsp;민수 · 朴',
    preview: null,
    note: '',
    last_message: '还在吗 있어요?',
    display_time: '昨天 어제',
    unread: '0',
    unread_count: '4',
    cover: 'https://img.example/c.png',
    avatar: 'https://img.example/a.png',
    member_id: 42,
    support_conversation_key: 'sk-1',
    item: {
      items_id: '',
      itemsId: 7,
      itemsCommonId: '70',
      saleScene: 'personal_used',
      items_name: '自行车 자전거',
      trade_status: 'sold',
    },
  };
  const common = {
    id: 'ck-9',
    unread: true,
    unreadCount: 4,
    image: 'https://img.example/c.png',
    avatar: 'https://img.example/a.png',
    memberId: '42',
    conversationKey: 'ck-9',
    itemId: '7',
    itemCommonId: '70',
    saleScene: 'personal_used',
    itemImage: '',
    itemStatus: 'sold',
  };

  it.each([
    [
      'a category row in Chinese',
      'zh-Hans',
      fetchMessageItems,
      { title: '朴', preview: '还在吗 ?', displayTime: '昨天', itemTitle: '自行车' },
    ],
    [
      'a category row in Korean',
      'ko',
      fetchMessageItems,
      { title: '박 민수 · 朴', preview: '还在吗 있어요?', displayTime: '昨天 어제', itemTitle: '自行车 자전거' },
    ],
    [
      'a conversation in Chinese keeps Korean names and lines',
      'zh-Hans',
      fetchChatConversations,
      { title: '박 민수 · 朴', preview: '还在吗 있어요?', displayTime: '昨天', itemTitle: '自行车' },
    ],
  ])('%s', async (_case, locale, fetch, texts) => {
    service.get.mockResolvedValue({ items: [awkward] });
    const answer = await (fetch === fetchMessageItems
      ? fetchMessageItems('interaction', locale).then((page) => page.entries)
      : fetchChatConversations(locale));
    expect(answer).toEqual([{ ...common, ...texts }]);
  });

  it('take the item picture from the entry when the item has none, and read a missing item as empty', async () => {
    service.get.mockResolvedValue({
      items: [
        { id: 1, title: 'a', image: 'https://img.example/e.png', item: { cover: '' } },
        { id: 2, title: 'b', item: 'not a record' },
      ],
    });
    const [withImage, withoutItem] = await fetchChatConversations('zh-Hans');
    expect(withImage.itemImage).toBe('https://img.example/e.png');
    expect(withoutItem).toMatchObject({ itemId: '', itemCommonId: '', itemTitle: '', itemImage: '', itemStatus: '' });
  });

  it('drop rows without title and preview; what is left after the locale filter counts', async () => {
    service.get.mockResolvedValue({
      items: { 3: { id: 3, title: '안녕' }, 4: { id: 4, note: '<br>' }, 5: { id: 5, preview: '好' } },
    });
    expect((await fetchMessageItems('system', 'zh-Hans')).entries.map((entry) => entry.id)).toEqual(['5']);
    expect((await fetchMessageItems('system', 'ko')).entries.map((entry) => entry.id)).toEqual(['3', '5']);
    expect((await fetchChatConversations('zh-Hans')).map((entry) => entry.id)).toEqual(['3', '5']);
  });
});

describe('category pages', () => {
  const rows = (count: number) =>
    Array.from({ length: count }, (_, index) => ({ id: index + 1, title: `通知 ${index + 1}` }));

  it.each([
    ['a full page', rows(30), true],
    ['a full page with one empty row', [...rows(29), { id: 99, title: '', preview: '' }], false],
    ['a short page', rows(12), false],
    ['no items field', undefined, false],
  ])('%s gives has-more %s, whatever the service says', async (_case, items, hasMore) => {
    service.get.mockResolvedValue({ items, hasmore: true });
    const page = await fetchMessageItems('activity', 'zh-Hans', 2);
    expect(service.get).toHaveBeenCalledWith('member_message_center', 'items', {
      type: 'activity',
      page: 2,
      page_size: 30,
    });
    expect(page.hasMore).toBe(hasMore);
  });

  it('asks for at most 60 conversations', async () => {
    service.get.mockResolvedValue({});
    expect(await fetchChatConversations('ko')).toEqual([]);
    expect(service.get).toHaveBeenCalledWith('member_message_center', 'chat_conversations', { limit: 60 });
  });
});

describe('chat messages', () => {
  it.each([
    [
      'alternative fields, self as text, media raw URL',
      {
        m_id: 0,
        id: '15',
        message: '',
        t_msg: '<p>你好&nbsp;&amp; 안녕</p>',
        from_name: '<b>김</b> 金',
        from_avatar: 'https://img.example/f.png',
        is_self: '1',
        time_text: '上午 10:05 오전',
        add_time: '1700000000',
        message_type: 'image',
        media: { url: '', raw_url: 'https://img.example/raw.png' },
      },
      {
        id: '15',
        content: '你好 & 안녕',
        fromName: '김 金',
        avatar: 'https://img.example/f.png',
        isSelf: true,
        sentAt: '上午 10:05',
        timestamp: 1700000000,
        messageType: 'image',
        mediaUrl: 'https://img.example/raw.png',
      },
    ],
    [
      'self as another text, media not a record',
      { m_id: 16, message: '在', is_self: 'yes', add_time: 'soon', media: 'https://img.example/x.png' },
      {
        id: '16',
        content: '在',
        fromName: '',
        avatar: '',
        isSelf: false,
        sentAt: '',
        timestamp: 0,
        messageType: '',
        mediaUrl: '',
      },
    ],
    ['self as 2', { m_id: 17, message: 'x', is_self: 2 }, { isSelf: false }],
    ['self as true', { m_id: 18, message: 'x', is_self: true }, { isSelf: true }],
  ])('%s', async (_case, record, expected) => {
    service.postJson.mockResolvedValue({ messages: [record] });
    const { messages } = await pullChatMessages(conversationEntry(), 'zh-Hans');
    expect(messages[0]).toMatchObject(expected);
  });

  it.each([
    ['a first pull', conversationEntry(), 0, { peer_member_id: 42, since_m_id: 0, limit: 160 }],
    [
      'a later pull of a trade chat',
      conversationEntry({ conversationKey: 'ck', itemId: '7', itemCommonId: '70', saleScene: 'personal_used' }),
      12,
      {
        peer_member_id: 42,
        conversation_key: 'ck',
        items_id: 7,
        items_commonid: 70,
        sale_scene: 'personal_used',
        since_m_id: 12,
        limit: 100,
      },
    ],
  ])('%s names the conversation and asks from the last id', async (_case, conversation, since, params) => {
    service.postJson.mockResolvedValue({ last_m_id: '25' });
    const pull = await pullChatMessages(conversation, 'ko', since);
    expect(service.postJson).toHaveBeenCalledWith('member_chat', 'pull_support_messages', params);
    expect(pull).toEqual({ messages: [], lastId: 25 });
  });
});

describe('sending', () => {
  it('returns the new id and the conversation key', async () => {
    service.postJson.mockResolvedValue({ sent: '1', m_id: '31', conversation_key: 'ck-new' });
    const sent = await sendChatMessage(conversationEntry({ itemId: '7' }), '你好');
    expect(service.postJson).toHaveBeenCalledWith('member_chat', 'send_support_message', {
      peer_member_id: 42,
      items_id: 7,
      message: '你好',
    });
    expect(sent).toEqual({ id: 31, conversationKey: 'ck-new' });
  });

  it.each([
    ['sent 1 with m_id 0', { sent: 1, m_id: 0 }],
    ['sent 0', { sent: 0, m_id: 5 }],
    ['no sent field', { m_id: 5 }],
    ['a negative id', { sent: 1, m_id: -3 }],
  ])('fails with CHAT_MESSAGE_NOT_SENT on %s', async (_case, answer) => {
    service.postJson.mockResolvedValue(answer);
    await expect(sendChatMessage(conversationEntry(), 'x')).rejects.toThrow('CHAT_MESSAGE_NOT_SENT');
  });
});

describe('the other chat calls', () => {
  it('prepare a trade chat, falling back to what was given', async () => {
    service.postJson.mockResolvedValue({
      seller_member_id: 42,
      seller_member_name: '<b>김</b>&nbsp;사장',
      seller_avatar: 'https://img.example/s.png',
      support_conversation_key: 'sk-2',
      items_id: '',
    });
    const prepared = await prepareTradeChat('7', '', '');
    expect(service.postJson).toHaveBeenCalledWith('member_chat', 'prepare_trade_chat', {
      items_id: 7,
      items_commonid: 0,
      sale_scene: 'personal_used',
    });
    expect(prepared).toEqual({
      memberId: '42',
      memberName: '김 사장',
      avatar: 'https://img.example/s.png',
      conversationKey: 'sk-2',
      itemId: '7',
      itemCommonId: '',
      saleScene: 'personal_used',
    });
  });

  it('set a conversation active or not and mark a category read', async () => {
    service.postJson.mockResolvedValue({});
    service.post.mockResolvedValue({});
    await setConversationActive(conversationEntry({ conversationKey: 'ck' }), true);
    await setConversationActive(conversationEntry(), false);
    await markMessagesRead('mall');
    expect(service.postJson.mock.calls).toEqual([
      ['member_chat', 'active_conversation', { peer_member_id: 42, conversation_key: 'ck', active: 1 }],
      ['member_chat', 'active_conversation', { peer_member_id: 42, active: 0 }],
    ]);
    expect(service.post).toHaveBeenCalledWith('member_message_center', 'mark_read', { type: 'mall' });
  });
});
