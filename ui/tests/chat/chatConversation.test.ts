import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import {
  auth,
  bubbleIds,
  callsOf,
  conversationRecord,
  deferred,
  messageRecord,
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

const pulls = () => callsOf('pull_support_messages');
const activeFlags = () => callsOf('active_conversation').map((params) => [params.conversation_key, params.active]);

/** Moves the fake clock on and lets whatever it started settle. */
async function wait(ms: number): Promise<void> {
  vi.advanceTimersByTime(ms);
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  sessionStorage.clear();
  resetHarness();
});

afterEach(() => {
  unmountMessages();
  vi.useRealTimers();
});

describe('the poll', () => {
  it('pulls 3.5 s after the end of the previous pull, never two timed pulls at once', async () => {
    script.pull_support_messages = () => ({ messages: [messageRecord(5)], last_m_id: 5 });
    const view = await mountMessages();
    await openConversation(view);
    expect(pulls()).toEqual([{ peer_member_id: 42, conversation_key: 'ck-1', since_m_id: 0, limit: 160 }]);
    expect(activeFlags()).toEqual([['ck-1', 1]]);

    const slow = deferred();
    script.pull_support_messages = () => slow.promise;
    await wait(3499);
    expect(pulls()).toHaveLength(1);
    await wait(1);
    expect(pulls()).toHaveLength(2);
    expect(pulls()[1]).toMatchObject({ since_m_id: 5, limit: 100 });

    // The timed pull hangs: nothing else is asked for meanwhile.
    await wait(20000);
    expect(pulls()).toHaveLength(2);
    slow.resolve({ messages: [messageRecord(5), messageRecord(6)], last_m_id: 6 });
    await flushPromises();
    expect(bubbleIds(view)).toEqual(['5', '6']);
    await wait(3499);
    expect(pulls()).toHaveLength(2);
    await wait(1);
    expect(pulls()).toHaveLength(3);
    expect(pulls()[2]).toMatchObject({ since_m_id: 6 });
  });

  it('goes on after a failure and clears the error line with the next success', async () => {
    const view = await mountMessages();
    script.pull_support_messages = () => Promise.reject(new Error('INVALID_SERVER_RESPONSE'));
    await openConversation(view);
    expect(view.find('.chat-error').text()).toBe('无法加载会话内容，正在自动重试。');
    expect(view.find('.chat-loading').exists()).toBe(false);
    await wait(3500);
    expect(view.find('.chat-error').exists()).toBe(true);
    script.pull_support_messages = () => ({ messages: [messageRecord(1)], last_m_id: 1 });
    await wait(3500);
    expect(pulls()).toHaveLength(3);
    expect(view.find('.chat-error').exists()).toBe(false);
    expect(bubbleIds(view)).toEqual(['1']);
  });

  it('asks from 0 with the first-pull limit while no message id is known', async () => {
    const view = await mountMessages();
    await openConversation(view);
    expect(view.find('.chat-empty').text()).toBe('发送第一条消息开始会话。');
    await wait(3500);
    expect(pulls().map((params) => [params.since_m_id, params.limit])).toEqual([
      [0, 160],
      [0, 160],
    ]);
  });

  it('stops when the conversation is closed, and tells the service', async () => {
    const view = await mountMessages();
    await openConversation(view);
    await view.find('.chat-back').trigger('click');
    await wait(60000);
    expect(pulls()).toHaveLength(1);
    expect(view.find('.chat-workspace').exists()).toBe(false);
    expect(view.findAll('.conversation-item')).toHaveLength(1);
    expect(activeFlags()).toEqual([
      ['ck-1', 1],
      ['ck-1', 0],
    ]);
  });

  it('stops when the screen is left, also with a pull in flight', async () => {
    const view = await mountMessages();
    await openConversation(view);
    const inFlight = deferred();
    script.pull_support_messages = () => inFlight.promise;
    await wait(3500);
    expect(pulls()).toHaveLength(2);
    unmountMessages();
    expect(activeFlags()).toEqual([
      ['ck-1', 1],
      ['ck-1', 0],
    ]);
    inFlight.resolve({ messages: [messageRecord(9)], last_m_id: 9 });
    await flushPromises();
    expect(vi.getTimerCount()).toBe(0);
    await wait(60000);
    expect(pulls()).toHaveLength(2);
  });

  it('closes the chat when the member signs out, without a call for a member who is gone', async () => {
    const view = await mountMessages();
    await openConversation(view);
    auth.isAuthenticated = false;
    await flushPromises();
    expect(view.find('.chat-workspace').exists()).toBe(false);
    await wait(60000);
    expect(pulls()).toHaveLength(1);
    expect(activeFlags()).toEqual([['ck-1', 1]]);
  });

  it('drops the answer of a conversation that is no longer open', async () => {
    script.chat_conversations = () => ({ items: [conversationRecord('ck-1', 42), conversationRecord('ck-2', 43)] });
    const view = await mountMessages();
    const first = deferred();
    script.pull_support_messages = () => first.promise;
    await openConversation(view, 0);
    script.pull_support_messages = () => ({ messages: [messageRecord(20)], last_m_id: 20 });
    await view.find('.chat-back').trigger('click');
    await openConversation(view, 1);
    expect(activeFlags()).toEqual([
      ['ck-1', 1],
      ['ck-1', 0],
      ['ck-2', 1],
    ]);
    first.resolve({ messages: [messageRecord(1)], last_m_id: 1 });
    await flushPromises();
    expect(view.find('.chat-workspace').attributes('data-conversation-id')).toBe('ck-2');
    expect(bubbleIds(view)).toEqual(['20']);
    // One timer only: the dropped answer scheduled nothing.
    expect(vi.getTimerCount()).toBe(1);
    await wait(3500);
    expect(pulls().at(-1)).toMatchObject({ conversation_key: 'ck-2', since_m_id: 20 });
  });

  it('tells the service the previous conversation is left when another one is opened', async () => {
    script.chat_conversations = () => ({ items: [conversationRecord('ck-1', 42), conversationRecord('ck-2', 43)] });
    const view = await mountMessages();
    await openConversation(view, 0);
    sessionStorage.setItem('tamwick.chat.target', JSON.stringify({ memberId: '43' }));
    await view.find('.channel-refresh-button').trigger('click');
    await flushPromises();
    expect(view.find('.chat-workspace').attributes('data-conversation-id')).toBe('ck-2');
    expect(activeFlags()).toEqual([
      ['ck-1', 1],
      ['ck-1', 0],
      ['ck-2', 1],
    ]);
  });
});

describe('sending', () => {
  it('shows a local copy, stores the new conversation key, and does not repeat the pulled copy', async () => {
    script.chat_conversations = () => ({ items: [{ id: 'row-1', member_name: '卖家', member_id: 42 }] });
    script.pull_support_messages = () => ({ messages: [messageRecord(99, { is_self: 0 })], last_m_id: 99 });
    const view = await mountMessages();
    await openConversation(view);
    script.send_support_message = () => ({ sent: 1, m_id: '100', conversation_key: 'ck-new' });
    script.pull_support_messages = () => ({
      messages: [messageRecord(100, { message: '你好呀', is_self: 1 })],
      last_m_id: 100,
    });
    script.chat_conversations = () => ({
      items: [{ id: 'row-1', member_name: '卖家', member_id: 42, last_message: '你好呀' }],
    });
    const draft = view.find('.chat-compose textarea');
    await draft.setValue('  你好呀 ');
    await draft.trigger('keydown', { key: 'Enter' });
    await flushPromises();

    expect(callsOf('send_support_message')).toEqual([{ peer_member_id: 42, message: '你好呀' }]);
    expect(bubbleIds(view)).toEqual(['99', '100']);
    const own = view.find('.chat-bubble-row.self');
    expect(own.find('.chat-text').text()).toBe('你好呀');
    expect(own.find('.chat-time').text()).toMatch(/^\d{2}:\d{2}$/);
    expect((draft.element as HTMLTextAreaElement).value).toBe('');
    // The pull after the send asked with the stored key, and so does the poll.
    expect(pulls().at(-1)).toMatchObject({ conversation_key: 'ck-new', since_m_id: 99 });
    expect(view.find('.chat-workspace').exists()).toBe(true);
    await wait(3500);
    expect(pulls().at(-1)).toMatchObject({ conversation_key: 'ck-new', since_m_id: 100 });
    expect(bubbleIds(view)).toEqual(['99', '100']);
    // The conversation list followed the send.
    expect(callsOf('chat_conversations')).toHaveLength(2);
    await view.find('.chat-back').trigger('click');
    expect(view.find('.conversation-preview').text()).toBe('你好呀');
  });

  it('keeps a message sent during the first pull when the older full pull answers last', async () => {
    const view = await mountMessages();
    const firstPull = deferred();
    script.pull_support_messages = () => firstPull.promise;
    await openConversation(view);
    expect(view.find('.chat-loading').exists()).toBe(true);

    script.send_support_message = () => ({ sent: 1, m_id: 100 });
    script.pull_support_messages = () => ({
      messages: [messageRecord(1), messageRecord(2), messageRecord(100, { is_self: 1 })],
      last_m_id: 100,
    });
    const draft = view.find('.chat-compose textarea');
    await draft.setValue('在吗');
    await draft.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(bubbleIds(view)).toEqual(['1', '2', '100']);

    // The full pull asked before the send answers now, without the sent message: it is dropped.
    firstPull.resolve({ messages: [messageRecord(1), messageRecord(2)], last_m_id: 2 });
    await flushPromises();
    expect(bubbleIds(view)).toEqual(['1', '2', '100']);
    expect(view.find('.chat-loading').exists()).toBe(false);

    script.pull_support_messages = () => ({ messages: [], last_m_id: 100 });
    await wait(3500);
    expect(pulls().at(-1)).toMatchObject({ since_m_id: 100 });
    expect(bubbleIds(view)).toEqual(['1', '2', '100']);
  });

  it('keeps the draft and shows the error when the service does not confirm the message', async () => {
    const view = await mountMessages();
    await openConversation(view);
    script.send_support_message = () => ({ sent: 1, m_id: 0 });
    const draft = view.find('.chat-compose textarea');
    await draft.setValue('还在吗');
    await view.find('.chat-compose').trigger('submit');
    await flushPromises();
    expect(view.find('.chat-error').text()).toBe('消息发送失败。');
    expect((draft.element as HTMLTextAreaElement).value).toBe('还在吗');
    expect(bubbleIds(view)).toEqual([]);
    expect(view.find('.chat-send').attributes('disabled')).toBeUndefined();
    // The next successful pull clears it.
    await wait(3500);
    expect(view.find('.chat-error').exists()).toBe(false);
  });

  it('sends on Enter alone, never a blank draft, and reads "sending" meanwhile', async () => {
    const view = await mountMessages();
    await openConversation(view);
    const draft = view.find('.chat-compose textarea');
    const send = view.find('.chat-send');
    await draft.setValue('   ');
    expect(send.attributes('disabled')).toBeDefined();
    await draft.trigger('keydown', { key: 'Enter' });
    await draft.setValue('第一行');
    await draft.trigger('keydown', { key: 'Enter', shiftKey: true });
    await flushPromises();
    expect(callsOf('send_support_message')).toHaveLength(0);

    const answer = deferred();
    script.send_support_message = () => answer.promise;
    await draft.trigger('keydown', { key: 'Enter' });
    expect(send.text()).toBe('发送中…');
    expect(send.attributes('disabled')).toBeDefined();
    await draft.trigger('keydown', { key: 'Enter' });
    answer.resolve({ sent: 1, m_id: 7 });
    await flushPromises();
    expect(callsOf('send_support_message')).toHaveLength(1);
    expect(send.text()).toBe('发送');
  });
});
