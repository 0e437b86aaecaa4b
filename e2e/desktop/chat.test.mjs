// The message centre in the real window, signed in as a seeded member: the sidebar badge with
// the seeded unread count, a category read, a chat started from a market listing, a message
// sent, a message from the other side arriving by itself, and the switch to Korean.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { footerIdLine, signInSeededMember } from '../support/auth.mjs';
import { marketReady, shownItemId } from '../support/market.mjs';
import { activeConversation, chatTexts, messageCentre, navBadge, postAsPeer, serviceCalls } from '../support/chat.mjs';

const MEMBER_ID = '10001';
// The seeded unread counts of that member: system 3, interaction 6, activity 1, mall 2.
const SEEDED_UNREAD = 12;
const SYSTEM_UNREAD = 3;
// Listings that already have a seeded conversation with the member.
const SEEDED_CHAT_LISTINGS = ['8', '10', '20', '95'];

withApp({ desktop: true, sandbox: true }, (app) => {
  let session;
  // Listings with a conversation of the member: the seeded ones, then those chats start from.
  const chattedListings = [...SEEDED_CHAT_LISTINGS];
  const centre = () => session.execute(`return ${messageCentre};`);

  async function openMessages() {
    await session.execute(`location.hash = '#/messages';`);
    await session.waitUntil(`${messageCentre}?.categories.system !== undefined && !${messageCentre}.loading`, {
      timeout: 10000,
    });
  }

  /**
   * Opens an available listing of another member that has no chat yet (seeded or started here)
   * and starts the chat from it; waits until the chat is open and the service holds it active.
   */
  async function startChatFromMarket() {
    await session.execute(`location.hash = '#/';`);
    await session.waitUntil(marketReady, { timeout: 20000 });
    const listing = await session.execute(
      `const card = Array.from(document.querySelectorAll('.market-card')).find((c) =>
         c.dataset.sellerId !== '' && c.dataset.sellerId !== arguments[0] &&
         !arguments[1].includes(c.dataset.itemId) && c.querySelector('.status.available'));
       return card ? { id: card.dataset.itemId, seller: card.dataset.sellerId } : null;`,
      MEMBER_ID,
      chattedListings,
    );
    assert.ok(listing, 'an available listing of another member without a chat');
    chattedListings.push(listing.id);
    await session.clickInView(`.market-card[data-item-id="${listing.id}"]`);
    await session.waitUntil(`${shownItemId} === ${JSON.stringify(listing.id)}`);
    const itemTitle = await session.execute(`return document.querySelector('.market-item-title').textContent.trim();`);
    await session.clickInView('.market-chat-button');
    await session.waitUntil(`${messageCentre}?.chat && !${messageCentre}.chat.loading`, { timeout: 10000 });
    const active = await activeConversation(app.sandbox, MEMBER_ID);
    assert.equal(String(active.items_id), listing.id);
    assert.equal(String(active.peer_member_id), listing.seller);
    return { listing, itemTitle, key: active.conversation_key };
  }

  describe('a signed-in member', () => {
    before(async () => {
      session = await app.restart();
      await signInSeededMember(session, app.sandbox);
    });

    it('shows the seeded unread count on the badge and in the screen', async () => {
      await session.waitUntil(`${navBadge} === '${SEEDED_UNREAD}'`, { timeout: 10000 });
      await openMessages();
      const shown = await centre();
      assert.equal(shown.title, chatTexts['zh-Hans'].title);
      assert.equal(shown.subtitle, chatTexts['zh-Hans'].subtitle(SEEDED_UNREAD));
      assert.equal(shown.categories.system.count, String(SYSTEM_UNREAD));
      assert.equal(shown.categories.interaction.active, true);
    });

    it('marks a category read when it is chosen; the badge waits for its next refresh', async () => {
      await openMessages();
      await session.clickInView('.message-category[data-category="system"]');
      await session.waitUntil(
        `${messageCentre}.categories.system.active && ${messageCentre}.categories.system.count === '' && ${messageCentre}.entries > 0`,
        { timeout: 10000 },
      );
      assert.equal((await centre()).subtitle, chatTexts['zh-Hans'].subtitle(SEEDED_UNREAD - SYSTEM_UNREAD));
      assert.equal(await session.execute(`return ${navBadge};`), String(SEEDED_UNREAD));
    });

    it('starts a chat with the seller of a market listing', async () => {
      const { listing, itemTitle, key } = await startChatFromMarket();
      const opened = (await centre()).chat;
      assert.equal(opened.itemTitle, itemTitle);
      assert.equal(opened.composeDisabled, false);
      assert.equal(await session.execute(`return sessionStorage.getItem('tamwick.chat.target');`), null);
      assert.ok(key !== '', 'the service holds the chat as the active conversation');
      assert.ok(listing.seller !== MEMBER_ID);
    });

    it('sends a message with Enter, and shows a message from the other side by itself', async () => {
      const { listing: chat, key } = await startChatFromMarket();
      const text = `还在吗？可以便宜点吗 ${Date.now()}`;
      const field = await session.find('.chat-compose textarea');
      await field.type(text);
      await field.type('\uE007'); // Enter
      await session.waitUntil(
        `${messageCentre}.chat.messages.some((m) => m.self && m.text === ${JSON.stringify(text)})`,
        { timeout: 10000 },
      );
      assert.equal(await session.execute(`return document.querySelector('.chat-compose textarea').value;`), '');

      const reply = `在的，周末可以来看 ${Date.now()}`;
      const posted = await postAsPeer(app.sandbox, {
        memberId: MEMBER_ID,
        peerMemberId: chat.seller,
        itemsId: chat.id,
        message: reply,
      });
      assert.equal(posted.conversation_key, key);
      // No action: the open conversation's poll brings it.
      await session.waitUntil(
        `${messageCentre}.chat.messages.some((m) => !m.self && m.text === ${JSON.stringify(reply)})`,
        { timeout: 10000 },
      );
      const messages = (await centre()).chat.messages;
      assert.equal(messages.filter((m) => m.text === text).length, 1, 'the sent message once');
      assert.equal(messages.at(-1).text, reply);
    });

    it('says the chat is closed for a sold listing', async () => {
      await openMessages();
      await session.clickInView('.message-category[data-category="interaction"]');
      const sold = '.conversation-item[data-conversation-id*="item-95-"]';
      await session.waitUntil(`document.querySelector('${sold}') !== null`, { timeout: 10000 });
      await session.clickInView(sold);
      await session.waitUntil(`${messageCentre}?.chat && !${messageCentre}.chat.loading`, { timeout: 10000 });
      const shown = (await centre()).chat;
      assert.equal(shown.closed, chatTexts['zh-Hans'].chatClosed);
      assert.equal(shown.composeDisabled, true);
      assert.ok(shown.messages.length > 0);
    });

    it('asks for the badge again in Korean, and shows the screen in Korean', async () => {
      await openMessages();
      await session.clickInView('.message-category[data-category="system"]');
      await session.waitUntil(`${messageCentre}.categories.system.count === ''`, { timeout: 10000 });
      const before = (await serviceCalls(app.sandbox)).methods['member_message_center/summary'] ?? 0;
      await session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
      await session.refresh();
      await shellReady(session);
      await session.waitUntil(`${footerIdLine} === 'ID ${MEMBER_ID}'`, { timeout: 10000 });
      await openMessages();
      const unread = Number((await centre()).subtitle.match(/\d+/)[0]);
      assert.equal((await centre()).subtitle, chatTexts.ko.subtitle(unread));
      assert.equal((await centre()).categories.system.count, '', 'the system notifications stay read');
      assert.ok(unread < SEEDED_UNREAD);
      await session.waitUntil(`${navBadge} === '${unread}'`, { timeout: 10000 });
      const after = (await serviceCalls(app.sandbox)).methods['member_message_center/summary'];
      assert.ok(after > before, 'the summary was asked again');
      await session.clickInView('.message-category[data-category="interaction"]');
      assert.equal((await centre()).title, chatTexts.ko.title);
    });
  });
});
