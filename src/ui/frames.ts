// Cell frames are separate documents inside the page; the few messages they may send to the page
// (forwarded keys, Escape) are taken only from the windows of this page's own frame elements.

export function isOwnFrameWindow(source: MessageEventSource | null): boolean {
  if (source === null) return false;
  for (const frame of document.querySelectorAll("iframe")) {
    if (frame.contentWindow !== null && frame.contentWindow === source) return true;
  }
  return false;
}

/** Listens for page messages of one type sent by the page's own frames. */
export function listenToFrameMessages(type: string, handle: (data: Record<string, unknown>, source: Window) => void): void {
  window.addEventListener("message", (event: MessageEvent) => {
    const data: unknown = event.data;
    if (data === null || typeof data !== "object" || (data as { type?: unknown }).type !== type) return;
    if (!isOwnFrameWindow(event.source)) return;
    handle(data as Record<string, unknown>, event.source as Window);
  });
}
