// The message centre mounted against a scripted service: each service method answers through a
// replaceable function, and the calls are read back by method.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import MessagesView from '@/views/MessagesView.vue';
import { createAppI18n } from '@/i18n';
import { service } from '../support/serviceClient';
import { auth } from './fakeAuth';

export { auth } from './fakeAuth';

type Params = Record<string, unknown>;
type Answer = (params: Params) => unknown;

export const conversationRecord = (id: string, memberId: number, extra: Params = {}) => ({
  conversation_key: id,
  member_name: `会员 ${memberId}`,
  last_message: '你好',
  member_id: memberId,
  ...extra,
});

export const messageRecord = (id: number, extra: Params = {}) => ({ m_id: id, message: `消息 ${id}`, ...extra });

function defaultScript(): Record<string, Answer> {
  return {
    summary: () => ({ categories: { interaction: { count: 2, preview: '新消息' } } }),
    items: () => ({ items: [{ id: 'n1', title: '系统通知', preview: '欢迎' }] }),
    chat_conversations: () => ({ items: [conversationRecord('ck-1', 42)] }),
    pull_support_messages: () => ({ messages: [], last_m_id: 0 }),
    send_support_message: () => ({ sent: 1, m_id: 100 }),
    active_conversation: () => ({}),
    prepare_trade_chat: () => ({}),
    mark_read: () => ({}),
  };
}

/** What each service method answers; a test replaces entries as it needs. */
export const script: Record<string, Answer> = defaultScript();

export function resetHarness(): void {
  Object.assign(script, defaultScript());
  auth.initialized = true;
  auth.isAuthenticated = true;
  auth.user = { id: '7', displayName: '金小明', avatar: 'https://img.example/me.png' };
  service.reset();
  const answer = async (_controller: string, method: string, params?: Params) => script[method](params ?? {});
  service.get.mockImplementation(answer);
  service.post.mockImplementation(answer);
  service.postJson.mockImplementation((controller, method, params) => answer(controller, method, params as Params));
}

/** The parameters of every call of a service method so far, in order. */
export function callsOf(method: string): Params[] {
  return [service.get, service.post, service.postJson]
    .flatMap((mock) => mock.mock.calls as unknown as [string, string, Params?][])
    .filter(([, called]) => called === method)
    .map(([, , params]) => params ?? {});
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

let mounted: VueWrapper | null = null;

export async function mountMessages(locale = 'zh-Hans'): Promise<VueWrapper> {
  mounted = mount(MessagesView, { global: { plugins: [createAppI18n(locale)] }, attachTo: document.body });
  await flushPromises();
  return mounted;
}

export function unmountMessages(): void {
  mounted?.unmount();
  mounted = null;
}

/** Opens the n-th listed conversation by clicking it, and lets its first pull finish. */
export async function openConversation(view: VueWrapper, index = 0): Promise<void> {
  await view.findAll('.conversation-item')[index].trigger('click');
  await flushPromises();
}

export const bubbleIds = (view: VueWrapper) =>
  view.findAll('.chat-bubble-row').map((row) => row.attributes('data-message-id'));
