// Which photo or video the large media area shows.
import type { UsedItem } from '@/api/market';

export type MediaKind = 'image' | 'video';

export interface Media {
  kind: MediaKind;
  url: string;
}

/** The first photo, else the first video, else an empty image (the area then shows `image`). */
export function firstMedia(item: UsedItem): Media {
  const image = item.images[0] || item.image;
  if (image) return { kind: 'image', url: image };
  if (item.videos[0]) return { kind: 'video', url: item.videos[0] };
  return { kind: 'image', url: '' };
}

/** The detail should replace what is shown unless the member picked another thumbnail meanwhile. */
export function keepsPickedMedia(media: Media, listed: UsedItem, merged: UsedItem): boolean {
  if (media.kind !== 'image') return true;
  return media.url !== '' && media.url !== listed.image && merged.images.includes(media.url);
}

/** The list record overlaid with the detail; `favorite` from the detail when it says. */
export function mergeDetail(listed: UsedItem, detail: UsedItem): UsedItem {
  return { ...listed, ...detail, favorite: detail.favorite ?? listed.favorite };
}
