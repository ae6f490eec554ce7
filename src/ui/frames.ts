// Cell frames are separate documents inside the page; the few messages they may send to the page
// (forwarded keys, Escape) are taken only from the windows of this page's own frame elements.

export function isOwnFrameWindow(source: MessageEventSource | null): boolean {
  if (source === null) return false;
  for (const frame of document.querySelectorAll("iframe")) {
    if (frame.contentWindow !== null && frame.contentWindow === source) return true;
  }
  return false;
}
