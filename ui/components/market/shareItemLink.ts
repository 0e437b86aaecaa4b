// Hands a listing's link on: the system clipboard inside the desktop host; in a plain browser
// the share sheet when there is one, else the page's clipboard.
import { isDesktopHost, writeClipboardText } from '@/host/HostBridge';

export async function shareItemLink(title: string, link: string): Promise<void> {
  if (isDesktopHost()) return writeClipboardText(link);
  if (typeof navigator.share === 'function') return navigator.share({ title, url: link });
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    return navigator.clipboard.writeText(link);
  }
  throw new Error('No way to share here');
}
