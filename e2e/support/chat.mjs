// The message centre in the real window: page-side expressions, the texts the tests expect and
// the sandbox's chat controls.

export const chatTexts = {
  'zh-Hans': {
    title: '消息',
    subtitle: (count) => `${count} 条未读消息`,
    chatClosed: '商品交易已完成，无法继续发送消息。',
    send: '发送',
  },
  ko: {
    title: '메시지',
    subtitle: (count) => `읽지 않은 알림 ${count}개`,
    chatClosed: '판매가 완료된 상품의 대화는 더 이상 메시지를 보낼 수 없습니다.',
    send: '보내기',
  },
};

/** The unread badge of the sidebar's messages entry: its text, or '' when none is shown. */
export const navBadge = `(document.querySelector('.main-nav .nav-item .badge')?.textContent.trim() ?? '')`;

/** The message centre as the member sees it; null while it is not shown. */
export const messageCentre = `(() => {
  const view = document.querySelector('.messages-view');
  if (!view) return null;
  const workspace = view.querySelector('.chat-workspace');
  return {
    title: view.querySelector('.messages-header h1')?.textContent.trim() ?? '',
    subtitle: view.querySelector('.messages-subtitle')?.textContent.trim() ?? '',
    loading: view.querySelector('.messages-content .list-loading') !== null,
    categories: Object.fromEntries(Array.from(view.querySelectorAll('.message-category')).map((button) => [
      button.dataset.category,
      { count: button.querySelector('.badge')?.textContent.trim() ?? '', active: button.classList.contains('active') },
    ])),
    entries: view.querySelectorAll('.message-entry').length,
    conversations: Array.from(view.querySelectorAll('.conversation-item')).map((item) => item.dataset.conversationId),
    chat: workspace && {
      id: workspace.dataset.conversationId,
      title: workspace.querySelector('.chat-title')?.textContent.trim() ?? '',
      itemTitle: workspace.querySelector('.chat-item-title')?.textContent.trim() ?? '',
      loading: workspace.querySelector('.chat-loading') !== null,
      messages: Array.from(workspace.querySelectorAll('.chat-bubble-row')).map((row) => ({
        id: row.dataset.messageId,
        self: row.classList.contains('self'),
        text: row.querySelector('.chat-text, .chat-link, .chat-image')?.textContent.trim() ?? '',
      })),
      error: workspace.querySelector('.chat-error')?.textContent.trim() ?? '',
      closed: workspace.querySelector('.chat-closed')?.textContent.trim() ?? '',
      composeDisabled: workspace.querySelector('.chat-compose textarea')?.disabled ?? null,
    },
  };
})()`;

/** Posts `message` into the conversation of `memberId` with `peerMemberId` (about `itemsId`), as
 *  the other side. */
export async function postAsPeer(sandbox, { memberId, peerMemberId, itemsId, message }) {
  const answer = await sandbox.control('POST', '/sandbox/chat/messages', {
    member_id: Number(memberId),
    peer_member_id: Number(peerMemberId),
    ...(itemsId ? { items_id: Number(itemsId) } : {}),
    message,
  });
  if (answer.status !== 200) throw new Error(`posting as the peer failed: ${answer.status} ${answer.text}`);
  return answer.json;
}

/** The conversation that `memberId` last marked as looked at, as the sandbox keeps it. */
export async function activeConversation(sandbox, memberId) {
  return (await sandbox.control('GET', `/sandbox/chat/active?member_id=${memberId}`)).json;
}

/** How often each service method has been called since the sandbox started. */
export async function serviceCalls(sandbox) {
  return (await sandbox.control('GET', '/sandbox/calls')).json;
}
