// Addresses the client opens on behalf of content (a frame's navigation, a note's link, a card, a
// search hit) never carry a sign-in hand-back: with `token` and `server` in the client's own
// address, a note's author could sign the window that opens in to a server of their choosing.

export const HANDBACK_PARAMS: readonly string[] = ["token", "server"];

/** The address without `token` and `server`; any other address, or text that is none, as it came. */
export function withoutHandback(address: string): string {
  let url: URL;
  try {
    url = new URL(address, window.location.href);
  } catch {
    return address;
  }
  if (!HANDBACK_PARAMS.some((name) => url.searchParams.has(name))) return address;
  for (const name of HANDBACK_PARAMS) url.searchParams.delete(name);
  return url.href;
}

/**
 * Links the browser follows itself (a note's Markdown link opens its new window without the
 * client) lose the hand-back as they are clicked, before the browser reads their address.
 */
export function guardFollowedLinks(root: Document): () => void {
  const strip = (event: MouseEvent) => {
    const link = event.target instanceof Element ? event.target.closest("a[href], area[href]") : null;
    const href = link?.getAttribute("href");
    if (!link || !href) return;
    const clean = withoutHandback(href);
    if (clean !== href) link.setAttribute("href", clean);
  };
  root.addEventListener("click", strip, true);
  root.addEventListener("auxclick", strip, true);
  return () => {
    root.removeEventListener("click", strip, true);
    root.removeEventListener("auxclick", strip, true);
  };
}
