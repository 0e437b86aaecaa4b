// Every key this application keeps in the web view's storage, named for what it holds.

/** Local storage: the member's language ("zh-Hans" or "ko"). */
export const LOCALE_STORAGE_KEY = 'tamwick.locale';
/** Local storage: the colour theme ("system", "light" or "dark"). */
export const THEME_STORAGE_KEY = 'tamwick.theme';
/** Local storage: prefix of the search histories, followed by the screen and the locale. */
export const SEARCH_HISTORY_KEY_PREFIX = 'tamwick.search.history.';
/** Local storage: the unfinished publishing form. */
export const PUBLISH_DRAFT_STORAGE_KEY = 'tamwick.desktop.publishDraft';

// Session storage: one-shot requests from one screen to another, removed by the reader.

/** The chat the messages screen should open, as JSON. */
export const CHAT_TARGET_HANDOFF_KEY = 'tamwick.chat.target';
/** The second-hand item the market (HomeView) should show. */
export const MARKET_ITEM_HANDOFF_KEY = 'tamwick.home.itemId';
/** The product the mall should show. */
export const MALL_PRODUCT_HANDOFF_KEY = 'tamwick.mall.productId';
/** The text the community board should search for. */
export const COMMUNITY_QUERY_HANDOFF_KEY = 'tamwick.community.query';
