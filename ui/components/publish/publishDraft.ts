// The unfinished publishing form, kept in local storage so that closing the dialog loses
// nothing. Photos are never kept.
import { DEFAULT_CITY_ID } from '@/api/regions';
import type { PublishMode } from '@/api/publish';
import { isServiceRecord } from '@/api/serviceValues';
import { PUBLISH_DRAFT_STORAGE_KEY } from '@/constants/storageKeys';

export interface PublishDraft {
  type: PublishMode;
  title: string;
  description: string;
  price: string | number;
  selectedRegionId: string;
  selectedDistrictId: string;
  selectedCategoryIds: string[];
}

/** A draft field as text: texts and numbers as written, anything else empty. */
function fieldText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** The form a stored draft restores; null when the stored text cannot be read. */
export function parsePublishDraft(stored: string | null): PublishDraft | null {
  let value: unknown;
  try {
    value = stored === null ? {} : JSON.parse(stored);
  } catch {
    return null;
  }
  if (!isServiceRecord(value)) return null;
  const ids = Array.isArray(value.selectedCategoryIds) ? value.selectedCategoryIds.map(fieldText) : [];
  return {
    type: value.type === 'community' ? 'community' : 'used',
    title: fieldText(value.title),
    description: fieldText(value.description),
    price: fieldText(value.price),
    selectedRegionId: fieldText(value.selectedRegionId) || DEFAULT_CITY_ID,
    selectedDistrictId: fieldText(value.selectedDistrictId),
    selectedCategoryIds: ids.filter((id) => id !== ''),
  };
}

/** Reads the stored draft; a draft that cannot be read is removed and null answered. */
export function readPublishDraft(storage: Storage = localStorage): PublishDraft | null {
  const draft = parsePublishDraft(storage.getItem(PUBLISH_DRAFT_STORAGE_KEY));
  if (draft === null) storage.removeItem(PUBLISH_DRAFT_STORAGE_KEY);
  return draft;
}

export function savePublishDraft(draft: PublishDraft, storage: Storage = localStorage): void {
  try {
    storage.setItem(PUBLISH_DRAFT_STORAGE_KEY, JSON.stringify(draft));
  } catch {
    // A full or refused storage keeps the form as it is on screen; nothing else to do.
  }
}

export function removePublishDraft(storage: Storage = localStorage): void {
  storage.removeItem(PUBLISH_DRAFT_STORAGE_KEY);
}
