// The member's settings (controllers member_message_center, member_ugc_block, member_inform,
// member_feedback and desktop_auth's account deletion), the records they yield, and the two
// service documents opened outside the app.
import { apiBase, apiGet, apiPostForm } from '@/api/ServiceClient';
import {
  asNumber,
  asServiceRecord,
  firstOf,
  firstText,
  recordList,
  textOf,
  type ServiceRecord,
} from '@/api/serviceValues';
import { isDesktopHost, openExternalUrl } from '@/host/HostBridge';
import { localizedOrFallback } from '@/i18n/displayText';
import { isKoreanLocale } from '@/i18n/locales';

export interface BlockEntry {
  id: string;
  authorName: string;
  title: string;
  reason: string;
  date: string;
}

export interface ReportEntry {
  id: string;
  title: string;
  reason: string;
  /** Already in the UI language: the state texts belong to the mapping, not to the catalogs. */
  state: string;
  date: string;
  reply: string;
}

export interface BlocksAndReports {
  blocks: BlockEntry[];
  reports: ReportEntry[];
}

export type ServiceDocument = 'service' | 'privacy';

/** The seven switches of the service that the page's one switch writes together. */
export const NOTIFICATION_FIELDS = [
  'receive_message',
  'push_chat',
  'push_system',
  'push_interaction',
  'push_activity',
  'push_mall',
  'push_community',
] as const;

export const DELETION_TIMEOUT_MS = 8000;
export const DELETION_STATUS_TIMEOUT_MS = 4000;
export const INVALID_MEMBER_ID = 'INVALID_MEMBER_ID';

/** On unless the service says 0 (or anything but 1); a missing or null value means on. */
export function notificationSettingFromAnswer(answer: unknown): boolean {
  const value = asServiceRecord(asServiceRecord(answer).settings).receive_message;
  if (value === undefined || value === null) return true;
  return asNumber(value) === 1;
}

export async function fetchNotificationSetting(): Promise<boolean> {
  return notificationSettingFromAnswer(await apiGet('member_message_center', 'settings'));
}

export async function saveNotificationSetting(on: boolean): Promise<void> {
  const value = on ? 1 : 0;
  const form = Object.fromEntries(NOTIFICATION_FIELDS.map((field) => [field, value]));
  await apiPostForm('member_message_center', 'save_settings', form);
}

export function blockEntryFromRecord(record: ServiceRecord, locale: string): BlockEntry {
  return {
    id: firstText(record, 'block_id', 'id'),
    authorName: localizedOrFallback(firstOf(record, 'target_author_name', 'author_name'), locale),
    title: localizedOrFallback(firstOf(record, 'target_content_title', 'content_title'), locale),
    reason: localizedOrFallback(record.reason, locale),
    date: textOf(record.created_at_text),
  };
}

const REPORT_STATE_TEXTS = {
  zh: { handled: '已处理', cancelled: '已取消', pending: '处理中' },
  ko: { handled: '처리 완료', cancelled: '취소', pending: '처리 중' },
} as const;

export function reportStateText(state: unknown, locale: string): string {
  const texts = isKoreanLocale(locale) ? REPORT_STATE_TEXTS.ko : REPORT_STATE_TEXTS.zh;
  const code = asNumber(state);
  if (code === 2) return texts.handled;
  if (code === 3) return texts.cancelled;
  return texts.pending;
}

export function reportEntryFromRecord(record: ServiceRecord, locale: string): ReportEntry {
  return {
    id: textOf(record.inform_id),
    title: localizedOrFallback(firstOf(record, 'inform_items_name', 'inform_store_name'), locale),
    reason: localizedOrFallback(firstOf(record, 'inform_subject_content', 'inform_content'), locale),
    state: reportStateText(record.inform_state, locale),
    date: textOf(record.inform_datetime_text),
    reply: localizedOrFallback(record.inform_handle_message, locale),
  };
}

/** Both lists, asked for together; either failing fails the whole. */
export async function fetchBlocksAndReports(locale: string): Promise<BlocksAndReports> {
  const [blockAnswer, reportAnswer] = await Promise.all([
    apiGet('member_ugc_block', 'block_list', { state: 1 }),
    apiGet('member_inform', 'inform_list'),
  ]);
  const blocks = recordList(asServiceRecord(blockAnswer).block_list)
    .map((record) => blockEntryFromRecord(record, locale))
    .filter((entry) => entry.id !== '');
  const reports = recordList(asServiceRecord(reportAnswer).inform_list)
    .map((record) => reportEntryFromRecord(record, locale))
    .filter((entry) => entry.id !== '');
  return { blocks, reports };
}

export async function releaseBlock(blockId: string): Promise<void> {
  await apiPostForm('member_ugc_block', 'block_release', { block_id: blockId });
}

export async function sendFeedback(text: string): Promise<void> {
  await apiPostForm('member_feedback', 'feedback_add', { feedback: text.trim() });
}

/** The document's page at the service, in the UI language. */
export function serviceDocumentUrl(key: ServiceDocument, locale: string): string {
  return `${apiBase()}/document/${key}?format=html&lang=${isKoreanLocale(locale) ? 'ko' : 'zh'}`;
}

/**
 * Opens the document in the system browser inside the host. In a browser it opens a new
 * browsing context without opener and referrer, which answers no window object by design: that
 * is not a failure.
 */
export async function openServiceDocument(key: ServiceDocument, locale: string): Promise<void> {
  const url = serviceDocumentUrl(key, locale);
  if (isDesktopHost()) {
    await openExternalUrl(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** A version-4 UUID without its hyphens: 32 lower-case hexadecimal characters. */
export function newDeletionNonce(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function requestDeletion(nonce: string): Promise<ServiceRecord> {
  const answer = await apiPostForm(
    'desktop_auth',
    'delete_account',
    { confirm: 1, deletion_nonce: nonce },
    { timeout: DELETION_TIMEOUT_MS },
  );
  return asServiceRecord(answer);
}

/** The status check's payload when it confirms the deletion; null otherwise, failures included. */
async function confirmedByStatus(memberId: string, nonce: string): Promise<ServiceRecord | null> {
  try {
    // Sent without the session: the deletion may already have ended it.
    const answer = asServiceRecord(
      await apiPostForm(
        'desktop_auth',
        'deletion_status',
        { member_id: memberId, deletion_nonce: nonce },
        { auth: false, timeout: DELETION_STATUS_TIMEOUT_MS },
      ),
    );
    return isDeletionConfirmed(answer) ? answer : null;
  } catch {
    return null;
  }
}

export function isDeletionConfirmed(payload: unknown): boolean {
  return asNumber(asServiceRecord(payload).deleted) === 1;
}

/**
 * Deletes the member's account. A deletion whose answer is lost may still have happened, so
 * each failed request is followed by a status check under the same nonce: deletion, check,
 * deletion, check. Answers the payload of the call that answered (a deletion's payload may
 * still say it did not delete); fails with the first error when nothing confirmed it.
 */
export async function deleteAccount(memberId: string, nonce: string = newDeletionNonce()): Promise<ServiceRecord> {
  const digits = memberId.replace(/\D/g, '');
  if (digits === '') throw new Error(INVALID_MEMBER_ID);
  let firstError: unknown;
  try {
    return await requestDeletion(nonce);
  } catch (failure) {
    firstError = failure;
  }
  const firstCheck = await confirmedByStatus(digits, nonce);
  if (firstCheck) return firstCheck;
  try {
    return await requestDeletion(nonce);
  } catch {
    // The first error is the one passed on.
  }
  const secondCheck = await confirmedByStatus(digits, nonce);
  if (secondCheck) return secondCheck;
  throw firstError;
}
