// What a member does with the listing on show: favourite, share, report, block the seller, chat.
// Each action has its own pending flag, so each runs once at a time.
import { reactive, type Ref } from 'vue';
import {
  blockUsedItemSeller,
  reportUsedItem,
  SALE_SCENE,
  setUsedItemFavorite,
  usedItemShareLink,
  type UsedItem,
} from '@/api/market';
import { CHAT_TARGET_HANDOFF_KEY } from '@/constants/storageKeys';
import type { MarketBrowse } from './useMarketBrowse';
import type { MarketDialog } from './useMarketDialog';
import { shareItemLink } from './shareItemLink';

export interface MarketActionDeps {
  browse: MarketBrowse;
  dialog: MarketDialog;
  /** The signed-in member's id; empty when nobody is signed in. */
  memberId: Ref<string>;
  /** Translates the reasons sent with a report or a block; what the screen shows stays keys. */
  t: (key: string) => string;
  openMessages: () => void;
}

export function isOwnItem(item: UsedItem, memberId: string): boolean {
  return memberId !== '' && item.sellerId !== '' && item.sellerId === memberId;
}

export function useMarketActions({ browse, dialog, memberId, t, openMessages }: MarketActionDeps) {
  const { state } = browse;
  const pending = reactive({ favorite: false, share: false, report: false, block: false });
  // Catalog key of the line under the listing's actions; the template translates it, so that
  // it follows a change of language.
  const notice = reactive({ key: '' });

  const signedIn = () => memberId.value !== '';

  function tell(key: string): void {
    notice.key = key;
    dialog.alert(key);
  }

  async function toggleFavorite(): Promise<void> {
    const item = state.selected;
    if (!item || pending.favorite) return;
    if (!signedIn()) {
      notice.key = 'home.loginRequired';
      return;
    }
    const target = !item.favorite;
    pending.favorite = true;
    notice.key = '';
    try {
      await setUsedItemFavorite(item.id, target);
      const favorites = Math.max(0, item.favorites + (target ? 1 : -1));
      browse.updateListing(item.id, { favorite: target, favorites });
      notice.key = target ? 'home.favoriteAdded' : 'home.favoriteRemoved';
    } catch {
      notice.key = 'home.actionFailed';
    } finally {
      pending.favorite = false;
    }
  }

  async function share(): Promise<void> {
    const item = state.selected;
    if (!item || pending.share) return;
    pending.share = true;
    notice.key = '';
    try {
      await shareItemLink(item.title, usedItemShareLink(item.id));
      tell('home.linkCopied');
    } catch {
      tell('home.actionFailed');
    } finally {
      pending.share = false;
    }
  }

  async function report(): Promise<void> {
    const item = state.selected;
    if (!item || pending.report) return;
    if (!signedIn()) return tell('home.loginRequired');
    if (!(await dialog.confirm('home.reportConfirm'))) return;
    pending.report = true;
    try {
      await reportUsedItem(item, t('home.reportReason'));
      tell('home.reported');
    } catch {
      tell('home.actionFailed');
    } finally {
      pending.report = false;
    }
  }

  async function blockSeller(): Promise<void> {
    const item = state.selected;
    if (!item || pending.block) return;
    if (!signedIn()) return tell('home.loginRequired');
    if (item.sellerId === '') return dialog.alert('home.actionFailed');
    if (isOwnItem(item, memberId.value)) return dialog.alert('home.ownSellerBlock');
    if (!(await dialog.confirm('home.blockConfirm'))) return;
    pending.block = true;
    try {
      await blockUsedItemSeller(item, t('home.blockReason'));
      browse.removeSeller(item.sellerId);
      tell('home.blocked');
    } catch {
      tell('home.actionFailed');
    } finally {
      pending.block = false;
    }
  }

  function chat(): void {
    if (!signedIn()) return tell('home.loginRequired');
    const item = state.selected;
    if (!item || item.sellerId === '') return dialog.alert('home.actionFailed');
    if (isOwnItem(item, memberId.value)) return dialog.alert('home.ownItemChat');
    const target = {
      memberId: item.sellerId,
      title: item.title,
      itemId: item.id,
      itemCommonId: item.commonId || '',
      saleScene: SALE_SCENE,
      itemStatus: item.status,
    };
    sessionStorage.setItem(CHAT_TARGET_HANDOFF_KEY, JSON.stringify(target));
    openMessages();
  }

  return { pending, notice, toggleFavorite, share, report, blockSeller, chat };
}
