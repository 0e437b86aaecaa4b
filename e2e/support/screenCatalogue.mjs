// Every screen and dialog the UI shows in a browser, each with the way to bring a Chromium page to
// it: the route, the clicks that open it, and whether a member is signed in. The accessibility
// test and the screenshot script walk the same list.
//
//   for (const entry of ordered(SCREEN_CATALOGUE)) await showEntry(page, entry, { sandbox });
//
// An entry: `name` (unique, used in file names), `screen` (the group it is listed under), `member`
// (shown to the signed-in seeded member, else to a visitor), `open(page)` (brings the page there
// from wherever the previous entry left it) and `ready` (a selector that shows it has arrived).
// showEntry() signs in or out as the entry needs, opens it, waits for `ready` and then for every
// load on the page to settle.
import { footerIdLine, SEEDED_MEMBER_ID, SEEDED_PHONE } from './auth.mjs';
import { waitFor } from './processes.mjs';

/** Anything on the page still loading: busy regions, refresh buttons turning, loading lines. */
const BUSY = [
  '[aria-busy="true"]',
  '.channel-refresh-button:disabled',
  '.orders-refresh:disabled',
  '.list-loading',
  '.dialog-loading',
  '.settings-loading',
  '.orders-loading',
  '.my-posts-loading',
  '.member-tools-loading',
  '.chat-loading',
].join(', ');

const ENTRY_TIMEOUT_MS = 20000;

/** The route part of a hash that decides which screen is mounted (a settings section is not). */
function screenOf(hash) {
  const path = hash.replace(/^#/, '').split('?')[0];
  return path.startsWith('/profile/settings') ? '/profile/settings' : path;
}

/**
 * Shows `hash` with its screen mounted afresh: a screen keeps its state (a dialog, a selection)
 * while the route stays on it, so a visit to the same screen passes by another one first.
 */
export async function visit(page, hash) {
  const current = await page.evaluate(() => location.hash || '#/');
  if (screenOf(current) === screenOf(hash)) {
    const [away, shown] = screenOf(hash).startsWith('/profile/settings')
      ? ['#/community', '.community-view']
      : ['#/profile/settings/terms', '.profile-settings-view'];
    await page.evaluate((h) => (location.hash = h), away);
    await page.locator(`.main-content ${shown}`).waitFor();
  }
  await page.evaluate((h) => (location.hash = h), hash);
}

/** Clicks the first element matching `selector` once it is there. */
async function click(page, selector) {
  await page.locator(selector).first().click();
}

/** Waits for `selector` and then for the page's loads to settle. */
async function arrive(page, selector) {
  await page.locator(selector).first().waitFor({ timeout: ENTRY_TIMEOUT_MS });
  await page.waitForFunction((busy) => !document.querySelector(busy), BUSY, { timeout: ENTRY_TIMEOUT_MS });
}

/** Clicks a card of the list that is not the one on show, preferring one that `better` picks. */
async function openAnotherCard(page, cards, better) {
  const id = await page.evaluate(
    ([selector, preferred]) => {
      const all = Array.from(document.querySelectorAll(selector)).filter(
        (card) => !card.classList.contains('selected'),
      );
      const chosen = all.find((card) => card.querySelector(preferred)) ?? all[0];
      chosen?.scrollIntoView({ block: 'nearest' });
      chosen?.click();
      return chosen ? (chosen.dataset.itemId ?? chosen.dataset.postId ?? chosen.dataset.productId) : null;
    },
    [cards, better],
  );
  if (!id) throw new Error(`no other card to open among ${cards}`);
  return id;
}

// The screens and their ready states, shared by several entries.
const MARKET_READY = '.market-detail[aria-busy="false"] .market-item';
const COMMUNITY_READY = '.community-detail[aria-busy="false"] .community-post';
const MALL_READY = '.mall-detail[aria-busy="false"] .mall-product';
const CHECKOUT_READY = '.checkout-dialog .checkout-summary .checkout-total';
const PROFILE_READY = '.profile-view .profile-counters[aria-busy="false"]';
const SETTINGS_SECTIONS = [
  'preferences',
  'notifications',
  'addresses',
  'terms',
  'blocks',
  'reports',
  'support',
  'account-deletion',
];
const MEMBER_TOOL_MODES = ['balance', 'points', 'vouchers', 'favorites', 'friends'];

async function openMarket(page) {
  await visit(page, '#/');
  await arrive(page, MARKET_READY);
}

async function openMall(page) {
  await visit(page, '#/mall');
  await arrive(page, MALL_READY);
}

async function openCheckout(page) {
  await openMall(page);
  await click(page, '.mall-detail .mall-buy-button');
  await arrive(page, CHECKOUT_READY);
}

async function openProfile(page) {
  await visit(page, '#/profile');
  await arrive(page, PROFILE_READY);
}

async function openSettings(page, section) {
  await visit(page, `#/profile/settings/${section}`);
  await arrive(page, `.settings-nav-link.active[data-section="${section}"]`);
}

async function openPublish(page) {
  await visit(page, '#/');
  await click(page, '.sidebar .publish-button');
}

export const SCREEN_CATALOGUE = [
  // Signing in
  {
    name: 'sign-in',
    screen: 'Sign-in',
    member: false,
    open: (page) => visit(page, '#/profile'),
    ready: '.profile-view .sign-in-required .login-panel',
  },
  {
    name: 'sign-in-qr',
    screen: 'Sign-in',
    member: false,
    open: async (page) => {
      await visit(page, '#/profile');
      await click(page, '.profile-view .login-tabs [role="tab"]:nth-child(2)');
    },
    ready: '.profile-view .qr-login-frame img',
  },
  {
    name: 'messages-signed-out',
    screen: 'Sign-in',
    member: false,
    open: (page) => visit(page, '#/messages'),
    ready: '.main-content > .sign-in-required .login-panel',
  },

  // The market
  { name: 'market', screen: 'Market', member: false, open: (page) => visit(page, '#/'), ready: MARKET_READY },
  {
    name: 'market-listing',
    screen: 'Market',
    member: false,
    open: async (page) => {
      await openMarket(page);
      const id = await openAnotherCard(page, '.market-card', '.market-card-counts');
      await arrive(page, `.market-detail[aria-busy="false"] .market-item[data-item-id="${id}"]`);
    },
    ready: MARKET_READY,
  },
  {
    name: 'market-search',
    screen: 'Market',
    member: false,
    open: async (page) => {
      await openMarket(page);
      await page.locator('.market-view .search-field input').focus();
    },
    ready: '.market-view .search-suggestion-panel',
  },
  {
    name: 'market-alert',
    screen: 'Market',
    member: false,
    open: async (page) => {
      await openMarket(page);
      await click(page, '.market-detail .market-report-button');
    },
    ready: '.market-dialog[role="alertdialog"]',
  },
  {
    name: 'market-confirm',
    screen: 'Market',
    member: true,
    open: async (page) => {
      await openMarket(page);
      await click(page, '.market-detail .market-report-button');
    },
    ready: '.market-dialog[role="dialog"]',
  },

  // The community board
  {
    name: 'community',
    screen: 'Community',
    member: false,
    open: (page) => visit(page, '#/community'),
    ready: COMMUNITY_READY,
  },
  {
    name: 'community-post',
    screen: 'Community',
    member: true,
    open: async (page) => {
      await visit(page, '#/community');
      await arrive(page, COMMUNITY_READY);
      const id = await openAnotherCard(page, '.feed-card', '.feed-card-cover');
      await arrive(page, `.community-detail[aria-busy="false"] .community-post[data-post-id="${id}"]`);
    },
    ready: COMMUNITY_READY,
  },

  // The mall, its cart and the checkout
  { name: 'mall', screen: 'Mall', member: false, open: (page) => visit(page, '#/mall'), ready: MALL_READY },
  {
    name: 'mall-product',
    screen: 'Mall',
    member: false,
    open: async (page) => {
      await openMall(page);
      const id = await openAnotherCard(page, '.mall-grid .product-card[data-product-id]', 'img');
      await arrive(page, `.mall-detail[aria-busy="false"] .mall-product[data-product-id="${id}"]`);
    },
    ready: MALL_READY,
  },
  {
    name: 'mall-cart-signed-out',
    screen: 'Mall',
    member: false,
    open: async (page) => {
      await openMall(page);
      await click(page, '.mall-view .mall-tab-cart');
    },
    ready: '.mall-view .cart-panel .login-panel',
  },
  {
    name: 'mall-cart',
    screen: 'Mall',
    member: true,
    open: async (page) => {
      await openMall(page);
      await click(page, '.mall-detail .mall-add-button');
      await arrive(page, '.mall-detail .mall-notice');
      await click(page, '.mall-view .mall-tab-cart');
    },
    ready: '.mall-view .cart-area[aria-busy="false"] .cart-line',
  },
  { name: 'checkout', screen: 'Mall', member: true, open: openCheckout, ready: CHECKOUT_READY },
  {
    name: 'checkout-addresses',
    screen: 'Mall',
    member: true,
    open: async (page) => {
      await openCheckout(page);
      await click(page, '.checkout-dialog .checkout-manage');
    },
    ready: '.checkout-dialog .address-manager .address-row',
  },
  {
    name: 'checkout-payment',
    screen: 'Mall',
    member: true,
    open: async (page) => {
      await openCheckout(page);
      await page.locator('.checkout-dialog .checkout-place:not(:disabled)').click();
    },
    ready: '.checkout-dialog .checkout-qr img',
  },

  // Messages
  {
    name: 'messages',
    screen: 'Messages',
    member: true,
    open: (page) => visit(page, '#/messages'),
    ready: '.messages-view .messages-content .message-entry',
  },
  {
    name: 'messages-chat',
    screen: 'Messages',
    member: true,
    open: async (page) => {
      await visit(page, '#/messages');
      await arrive(page, '.messages-view .message-category');
      await click(page, '.messages-view .message-category[data-category="interaction"]');
      await arrive(page, '.messages-view .conversation-item');
      await click(page, '.messages-view .conversation-item');
    },
    ready: '.messages-view .chat-workspace .chat-bubble-row',
  },

  // The profile and the member tools
  { name: 'profile', screen: 'Profile', member: true, open: (page) => visit(page, '#/profile'), ready: PROFILE_READY },
  {
    name: 'profile-menu',
    screen: 'Profile',
    member: true,
    open: async (page) => {
      await openProfile(page);
      await click(page, '.profile-view .profile-menu-button');
    },
    ready: '.profile-view .profile-menu-popover',
  },
  ...MEMBER_TOOL_MODES.map((mode) => ({
    name: `member-tools-${mode}`,
    screen: 'Profile',
    member: true,
    open: async (page) => {
      await openProfile(page);
      await click(page, `.profile-view .profile-counter[data-counter="${mode}"]`);
    },
    ready: `.member-tools-dialog .member-tools-body[data-mode="${mode}"]`,
  })),

  // The member's posts and orders
  {
    name: 'my-posts',
    screen: 'My posts',
    member: true,
    open: (page) => visit(page, '#/profile/posts'),
    ready: '.my-posts-view .my-post-entry',
  },
  {
    name: 'my-post-edit',
    screen: 'My posts',
    member: true,
    open: async (page) => {
      await visit(page, '#/profile/posts');
      await arrive(page, '.my-posts-view .my-post-entry');
      await click(page, '.my-posts-view .my-post-edit');
    },
    ready: '.my-post-dialog .region-city:not(:disabled)',
  },
  {
    name: 'orders',
    screen: 'Orders',
    member: true,
    open: (page) => visit(page, '#/orders'),
    ready: '.orders-view .order-card',
  },

  // The settings, section by section, and their dialogs
  ...SETTINGS_SECTIONS.map((section) => ({
    name: `settings-${section}`,
    screen: 'Settings',
    member: true,
    open: (page) => visit(page, `#/profile/settings/${section}`),
    ready: `.settings-nav-link.active[data-section="${section}"]`,
  })),
  {
    name: 'settings-address-form',
    screen: 'Settings',
    member: true,
    open: async (page) => {
      await openSettings(page, 'addresses');
      await click(page, '.address-manager .address-add-toggle');
    },
    ready: '.address-manager .address-form .region-city:has(option:not([value=""]))',
  },
  {
    name: 'account-deletion-dialog',
    screen: 'Settings',
    member: true,
    open: async (page) => {
      await openSettings(page, 'account-deletion');
      await click(page, '.settings-deletion-start');
    },
    ready: '.account-deletion-dialog',
  },

  // Publishing, over any screen
  {
    name: 'publish',
    screen: 'Publish',
    member: false,
    open: openPublish,
    ready: '.publish-form-dialog .region-city:not(:disabled):has(option:not([value=""]))',
  },
  {
    name: 'publish-member',
    screen: 'Publish',
    member: true,
    open: openPublish,
    ready: '.publish-form-dialog .publish-category-fields select:not(:disabled)',
  },
  {
    name: 'publish-community',
    screen: 'Publish',
    member: true,
    open: async (page) => {
      await openPublish(page);
      await click(page, '.publish-form-dialog .publish-mode [role="tab"]:nth-child(2)');
    },
    ready: '.publish-form-dialog .publish-mode [role="tab"]:nth-child(2)[aria-selected="true"]',
  },
];

/** The entries in the order they are best walked: the visitor's first, then the member's. */
export function ordered(entries = SCREEN_CATALOGUE) {
  return [...entries.filter((entry) => !entry.member), ...entries.filter((entry) => entry.member)];
}

/** The entries whose name or screen contains one of the comma-separated `filter` words. */
export function filtered(filter, entries = SCREEN_CATALOGUE) {
  const words = (filter ?? '')
    .split(',')
    .map((word) => word.trim().toLowerCase())
    .filter(Boolean);
  if (words.length === 0) return entries;
  return entries.filter((entry) =>
    words.some((word) => entry.name.includes(word) || entry.screen.toLowerCase().includes(word)),
  );
}

async function signedInId(page) {
  const line = await page.evaluate(footerIdLine);
  return line.startsWith('ID ') ? line.slice(3) : '';
}

/** Signs the seeded member in through the sign-in card's SMS flow, the sandbox playing the phone. */
export async function signIn(page, sandbox) {
  await visit(page, '#/profile');
  await page.locator('.profile-view .login-panel input[name="phone"]').fill(SEEDED_PHONE);
  // A code sent a moment ago holds the next one back for a while: let that time pass.
  await sandbox.control('POST', '/sandbox/sms/age', { phone: SEEDED_PHONE, seconds: 600 });
  const last = async () => {
    const answer = await sandbox.control('GET', `/sandbox/sms/last?phone=${SEEDED_PHONE}`);
    return answer.status === 200 ? answer.json : null;
  };
  const before = await last();
  await click(page, '.profile-view .login-code-button');
  const sent = await waitFor(
    async () => {
      const now = await last();
      return now && now.sent_at !== before?.sent_at ? now : null;
    },
    { what: `a code sent to ${SEEDED_PHONE}` },
  );
  await page.locator('.profile-view .login-panel input[name="code"]').fill(sent.code);
  await click(page, '.profile-view .login-submit');
  await page.waitForFunction(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, null, { timeout: ENTRY_TIMEOUT_MS });
}

/** Signs out from the profile's account menu. */
export async function signOut(page) {
  await visit(page, '#/profile');
  await click(page, '.profile-view .profile-menu-button');
  await click(page, '.profile-view .profile-sign-out');
  await page.waitForFunction(`!${footerIdLine}.startsWith('ID ')`, null, { timeout: ENTRY_TIMEOUT_MS });
}

/** Closes the publishing dialog, the one dialog that outlives a change of screen. */
async function closeShellDialog(page) {
  const close = page.locator('.publish-form-dialog .dialog-header .icon-button');
  if ((await close.count()) > 0) {
    await close.click();
    await page.locator('.publish-form-dialog').waitFor({ state: 'detached' });
  }
}

/** Brings `page` to `entry`: signed in or out as it needs, opened, arrived and settled. */
export async function showEntry(page, entry, { sandbox }) {
  await closeShellDialog(page);
  const member = await signedInId(page);
  if (entry.member && member === '') await signIn(page, sandbox);
  if (!entry.member && member !== '') await signOut(page);
  try {
    await entry.open(page);
    await arrive(page, entry.ready);
  } catch (error) {
    error.message = `${entry.name}: ${error.message}`;
    throw error;
  }
}
