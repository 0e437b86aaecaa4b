import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import {
  auth,
  bubbleIds,
  callsOf,
  conversationRecord,
  mountMessages,
  openConversation,
  resetHarness,
  script,
  unmountMessages,
} from './messagesHarness';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('@/stores/auth', () => import('./fakeAuth').then((fake) => ({ useAuthStore: () => fake.auth })));

const HANDOFF_KEY = 'tamwick.chat.target';
const categoryTexts = (view: VueWrapper) =>
  view
    .findAll('.message-category')
    .map((button) => [
      button.find('.message-category-name').text(),
      button.find('.message-category-preview').text(),
      button.find('.badge').exists() ? button.find('.badge').text() : null,
    ]);
const entryIds = (view: VueWrapper) => view.findAll('.message-entry').map((entry) => entry.find('strong').text());
const openId = (view: VueWrapper) => view.find('.chat-workspace').attributes('data-conversation-id');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  sessionStorage.clear();
  resetHarness();
});

afterEach(() => {
  unmountMessages();
  vi.useRealTimers();
});

describe('the message centre', () => {
  it.each([
    [
      'zh-Hans',
      '消息',
      '105 条未读消息',
      [
        ['系统', '暂无新消息', '99+'],
        ['互动与会话', '新的回复', '5'],
        ['活动', '暂无新消息', null],
        ['商城', '暂无新消息', null],
        ['社区', '暂无新消息', null],
      ],
      ['会话', '互动与会话'],
    ],
    [
      'ko',
      '메시지',
      '읽지 않은 알림 105개',
      [
        ['시스템', '새 소식이 없습니다.', '99+'],
        ['대화·활동', '새 답글 新的回复', '5'],
        ['이벤트', '새 소식이 없습니다.', null],
        ['쇼핑', '새 소식이 없습니다.', null],
        ['커뮤니티', '새 소식이 없습니다.', null],
      ],
      ['대화', '대화·활동'],
    ],
  ])('shows its texts in %s', async (locale, title, subtitle, categories, headings) => {
    script.summary = () => ({
      categories: { system: { count: 100 }, interaction: { count: '5', preview: '새 답글 新的回复' } },
    });
    const view = await mountMessages(locale);
    expect(view.find('h1').text()).toBe(title);
    expect(view.find('.messages-subtitle').text()).toBe(subtitle);
    expect(categoryTexts(view)).toEqual(categories);
    expect(view.find('.message-category.active').attributes('data-category')).toBe('interaction');
    expect(view.findAll('.message-section-title').map((heading) => heading.text())).toEqual(headings);
  });

  it('loads the three lists together and again on a language change and on refresh', async () => {
    const view = await mountMessages();
    expect(callsOf('summary')).toHaveLength(1);
    expect(callsOf('chat_conversations')).toHaveLength(1);
    expect(callsOf('items')).toEqual([{ type: 'interaction', page: 1, page_size: 30 }]);
    expect(entryIds(view)).toEqual(['系统通知']);
    view.vm.$i18n.locale = 'ko';
    await flushPromises();
    expect(callsOf('summary')).toHaveLength(2);
    await view.find('.channel-refresh-button').trigger('click');
    await flushPromises();
    expect(callsOf('summary')).toHaveLength(3);
    expect(callsOf('mark_read')).toHaveLength(0);
  });

  it('shows the error with a retry when the full load fails, keeping what was shown', async () => {
    const view = await mountMessages();
    script.summary = () => Promise.reject(new Error('API_ERROR'));
    await view.find('.channel-refresh-button').trigger('click');
    await flushPromises();
    expect(view.find('.list-error p').text()).toBe('无法加载消息。');
    expect(view.find('.message-category .badge').text()).toBe('2');
    resetHarness();
    await view.find('.list-error button').trigger('click');
    await flushPromises();
    expect(view.find('.list-error').exists()).toBe(false);
    expect(entryIds(view)).toEqual(['系统通知']);
  });

  it('loads nothing while nobody is signed in, and loads once a member signs in', async () => {
    auth.isAuthenticated = false;
    await mountMessages();
    expect(callsOf('summary')).toHaveLength(0);
    auth.isAuthenticated = true;
    await flushPromises();
    expect(callsOf('summary')).toHaveLength(1);
  });

  it('closes the chat on a category choice, marks the category read and reloads the summaries', async () => {
    const view = await mountMessages();
    await openConversation(view);
    script.items = (query) => ({ items: [{ id: `${query.type}-1`, title: `${query.type} 通知`, unread: 1 }] });
    script.summary = () => ({ categories: { mall: { count: 0 } } });
    await view.find('.message-category[data-category="mall"]').trigger('click');
    await flushPromises();
    expect(view.find('.chat-workspace').exists()).toBe(false);
    expect(callsOf('active_conversation').map((params) => params.active)).toEqual([1, 0]);
    expect(callsOf('mark_read')).toEqual([{ type: 'mall' }]);
    expect(callsOf('summary')).toHaveLength(2);
    expect(view.find('.message-category.active').attributes('data-category')).toBe('mall');
    expect(view.findAll('.message-category .badge')).toHaveLength(0);
    // Outside "interaction" the conversations are not listed.
    expect(view.find('.conversation-item').exists()).toBe(false);
    expect(entryIds(view)).toEqual(['mall 通知']);
    expect(view.find('.message-entry.unread .unread-dot').exists()).toBe(true);
  });

  it('appends further pages without repeats, and stops at a page that is not full', async () => {
    const page = (from: number, count: number) =>
      Array.from({ length: count }, (_, index) => ({ id: from + index, title: `通知 ${from + index}` }));
    script.items = (query) => ({ items: query.page === 1 ? page(1, 30) : page(30, 10) });
    const view = await mountMessages();
    expect(view.findAll('.message-entry')).toHaveLength(30);
    script.items = () => Promise.reject(new Error('API_ERROR'));
    await view.find('.load-more').trigger('click');
    await flushPromises();
    script.items = (query) => ({ items: query.page === 1 ? page(1, 30) : page(30, 10) });
    await view.find('.load-more').trigger('click');
    await flushPromises();
    expect(callsOf('items').map((query) => query.page)).toEqual([1, 2, 2]);
    expect(view.findAll('.message-entry')).toHaveLength(39);
    expect(view.find('.load-more').exists()).toBe(false);
  });

  it('shows the empty state only when neither entries nor conversations are listed', async () => {
    script.items = () => ({ items: [] });
    const view = await mountMessages();
    expect(view.find('.empty-state').exists()).toBe(false);
    script.chat_conversations = () => ({ items: [] });
    await view.find('.channel-refresh-button').trigger('click');
    await flushPromises();
    expect(view.find('.empty-state').text()).toBe('暂无消息。');
  });
});

describe('the chat', () => {
  it('shows pictures, links out without referrer, and text, with its own rows marked', async () => {
    script.pull_support_messages = () => ({
      messages: [
        {
          m_id: 1,
          message: '照片',
          message_type: 'image',
          media: { url: 'https://img.example/p.png' },
          from_name: '박',
        },
        { m_id: 2, message: '说明书', media: { raw_url: 'https://files.example/a.pdf' }, is_self: 1 },
        { m_id: 3, message: '没有图片', message_type: 'image', from_avatar: 'https://img.example/f.png' },
        { m_id: 4, message: 'https://bank.example/pay', media: { raw_url: 'https://evil.example:8443/x' } },
      ],
      last_m_id: 4,
    });
    const view = await mountMessages();
    await openConversation(view);
    const rows = view.findAll('.chat-bubble-row');
    expect(rows[0].find('.chat-image').attributes()).toMatchObject({ src: 'https://img.example/p.png', alt: '照片' });
    expect(rows[0].find('.avatar').text()).toBe('박');
    const link = rows[1].find('a.chat-link');
    expect(link.attributes()).toMatchObject({
      href: 'https://files.example/a.pdf',
      target: '_blank',
      rel: 'noopener noreferrer',
    });
    expect(link.text()).toBe('说明书');
    expect(rows[1].find('.chat-link-host').text()).toBe('files.example');
    expect(rows[1].classes()).toContain('self');
    expect(rows[1].find('.avatar').exists()).toBe(false);
    expect(rows[2].find('.chat-text').text()).toBe('没有图片');
    expect(rows[2].find('.avatar img').attributes('src')).toBe('https://img.example/f.png');
    // The text is the sender's; the host beside it is where the link really goes.
    expect(rows[3].find('a.chat-link').text()).toBe('https://bank.example/pay');
    expect(rows[3].find('.chat-link-host').text()).toBe('evil.example:8443');
    expect(view.find('.chat-title').text()).toBe('会员 42');
    // Each row shows one kind of content: a picture alone, a link with its host, or the text.
    const parts = ['chat-image', 'chat-link', 'chat-link-host', 'chat-text'];
    expect(rows.map((row) => parts.filter((part) => row.find(`.${part}`).exists()))).toEqual([
      ['chat-image'],
      ['chat-link', 'chat-link-host'],
      ['chat-text'],
      ['chat-link', 'chat-link-host'],
    ]);
  });
});

describe('the chat by keyboard', () => {
  it('goes on in the compose box when a conversation opens, and back to that conversation when it closes', async () => {
    const view = await mountMessages();
    const item = view.findAll('.conversation-item')[0];
    const id = item.attributes('data-conversation-id');
    (item.element as HTMLElement).focus();
    await openConversation(view);
    expect(document.activeElement).toBe(view.find('.chat-compose textarea').element);
    (view.find('.chat-back').element as HTMLElement).focus();
    await view.find('.chat-back').trigger('click');
    await flushPromises();
    expect(view.find('.chat-workspace').exists()).toBe(false);
    expect((document.activeElement as HTMLElement).dataset.conversationId).toBe(id);
  });
});

describe('the chat hand-off', () => {
  it.each([
    ['missing', null],
    ['not JSON', '{memberId: 42'],
    ['without a member', JSON.stringify({ title: '自行车', itemId: '7' })],
    ['with an empty member', JSON.stringify({ memberId: '', itemId: '7' })],
  ])('opens nothing when the record is %s, and is removed', async (_case, text) => {
    if (text !== null) sessionStorage.setItem(HANDOFF_KEY, text);
    const view = await mountMessages();
    expect(view.find('.chat-workspace').exists()).toBe(false);
    expect(callsOf('prepare_trade_chat')).toHaveLength(0);
    expect(sessionStorage.getItem(HANDOFF_KEY)).toBeNull();
  });

  it('opens the listed conversation with that member and item without preparing one', async () => {
    script.chat_conversations = () => ({
      items: [
        conversationRecord('ck-other-item', 42, { item: { items_id: 8 } }),
        conversationRecord('ck-item', 42, { item: { items_id: 7 } }),
      ],
    });
    sessionStorage.setItem(HANDOFF_KEY, JSON.stringify({ memberId: 42, itemId: '7', title: '自行车' }));
    const view = await mountMessages();
    expect(openId(view)).toBe('ck-item');
    expect(callsOf('prepare_trade_chat')).toHaveLength(0);
    expect(callsOf('pull_support_messages')[0]).toMatchObject({ conversation_key: 'ck-item', items_id: 7 });
  });

  it('prepares a trade chat when none is listed and opens it with the prepared values', async () => {
    script.prepare_trade_chat = () => ({
      seller_member_id: 42,
      seller_member_name: '김 사장',
      seller_avatar: 'https://img.example/s.png',
      conversation_key: 'ck-prepared',
      items_commonid: 70,
    });
    sessionStorage.setItem(
      HANDOFF_KEY,
      JSON.stringify({
        memberId: '42',
        title: '自行车',
        itemId: '8',
        itemCommonId: '',
        saleScene: 'personal_used',
        itemStatus: 'available',
      }),
    );
    const view = await mountMessages();
    expect(callsOf('prepare_trade_chat')).toEqual([{ items_id: 8, items_commonid: 0, sale_scene: 'personal_used' }]);
    expect(openId(view)).toBe('ck-prepared');
    expect(view.find('.chat-title').text()).toBe('김 사장');
    expect(view.find('.chat-item-title').text()).toBe('自行车');
    expect(view.find('.chat-header .avatar img').attributes('src')).toBe('https://img.example/s.png');
    expect(callsOf('pull_support_messages')[0]).toEqual({
      peer_member_id: 42,
      conversation_key: 'ck-prepared',
      items_id: 8,
      items_commonid: 70,
      sale_scene: 'personal_used',
      since_m_id: 0,
      limit: 160,
    });
    expect(view.find('.chat-closed').exists()).toBe(false);
  });

  it('falls back to the stored values when preparing fails; a sold item closes the chat', async () => {
    script.prepare_trade_chat = () => Promise.reject(new Error('API_ERROR'));
    sessionStorage.setItem(
      HANDOFF_KEY,
      JSON.stringify({
        memberId: '43',
        title: '自行车',
        itemId: '7',
        itemCommonId: '70',
        saleScene: '',
        itemStatus: 'sold',
      }),
    );
    const view = await mountMessages();
    expect(openId(view)).toBe('member-43-7');
    expect(view.find('.chat-title').text()).toBe('自行车');
    expect(view.find('.chat-header .avatar').text()).toBe('自');
    expect(callsOf('pull_support_messages')[0]).toMatchObject({
      peer_member_id: 43,
      items_id: 7,
      items_commonid: 70,
      sale_scene: 'personal_used',
    });
    expect(view.find('.chat-closed').text()).toBe('商品交易已完成，无法继续发送消息。');
    expect(view.find('.chat-compose textarea').attributes('disabled')).toBeDefined();
    expect(view.find('.chat-send').attributes('disabled')).toBeDefined();
  });

  it.each([
    [
      'opens the first conversation with that member',
      [conversationRecord('ck-a', 42), conversationRecord('ck-b', 42)],
      'ck-a',
      '会员 42',
    ],
    ['builds a new entry for a member without one', [], 'member-42-', '会话'],
  ])('without an item %s', async (_case, items, id, title) => {
    script.chat_conversations = () => ({ items });
    sessionStorage.setItem(HANDOFF_KEY, JSON.stringify({ memberId: '42' }));
    const view = await mountMessages();
    expect(openId(view)).toBe(id);
    expect(view.find('.chat-title').text()).toBe(title);
    expect(callsOf('prepare_trade_chat')).toHaveLength(0);
  });

  it('stays for the next load while the full load fails or nobody is signed in', async () => {
    const record = JSON.stringify({ memberId: '42' });
    sessionStorage.setItem(HANDOFF_KEY, record);
    auth.isAuthenticated = false;
    await mountMessages();
    expect(sessionStorage.getItem(HANDOFF_KEY)).toBe(record);
    script.chat_conversations = () => Promise.reject(new Error('API_ERROR'));
    auth.isAuthenticated = true;
    await flushPromises();
    expect(sessionStorage.getItem(HANDOFF_KEY)).toBe(record);
    script.chat_conversations = () => ({ items: [conversationRecord('ck-1', 42)] });
    unmountMessages();
    const view = await mountMessages();
    expect(sessionStorage.getItem(HANDOFF_KEY)).toBeNull();
    expect(openId(view)).toBe('ck-1');
    expect(bubbleIds(view)).toEqual([]);
  });
});
