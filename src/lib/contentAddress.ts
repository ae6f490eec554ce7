// Addresses the client opens on behalf of content (a frame's navigation, a note's link, a card, a
// search hit) never carry a sign-in hand-back: with `token` and `server` in the client's own
// address, a note's author could sign the window that opens in to a server of their choosing.

export const HANDBACK_PARAMS: readonly string[] = ["token", "server"];

/** The address parsed against this page, with `token` and `server` taken out; null when it had neither. */
function strippedOfHandback(address: string): URL | null {
  let url: URL;
  try {
    url = new URL(address, window.location.href);
  } catch {
    return null;
  }
  if (!HANDBACK_PARAMS.some((name) => url.searchParams.has(name))) return null;
  for (const name of HANDBACK_PARAMS) url.searchParams.delete(name);
  return url;
}

/** The address without `token` and `server`; any other address, or text that is none, as it came. */
export function withoutHandback(address: string): string {
  return strippedOfHandback(address)?.href ?? address;
}

/** What the address parser reads of a written address: tabs and line breaks dropped anywhere, blanks and control characters in front. */
function asParsed(address: string): string {
  const text = address.replace(/[\t\n\r]/g, "");
  let start = 0;
  while (start < text.length && text.charCodeAt(start) <= 0x20) start += 1;
  return text.slice(start);
}

// An address of its own: with a scheme, or naming a host ("//host", where "\" counts as "/").
const NOT_A_PATH = /^([a-z][a-z0-9+.-]*:|[\\/]{2})/i;

/**
 * The `href` of a link drawn from content: without `token` and `server`, so that however the
 * person follows it (a click, a new tab, a drag to the tab bar, a copied address) it brings no
 * hand-back along. Taken out when the link is made, since only a click passes the page's guard.
 * An address without them stays exactly as written; a path with them stays a path (resolved
 * against this page), so a renderer that allows only web addresses and paths keeps the link.
 */
export function contentHref(address: string): string {
  const url = strippedOfHandback(address);
  if (!url) return address;
  return NOT_A_PATH.test(asParsed(address)) ? url.href : url.pathname + url.search + url.hash;
}

/**
 * Links the browser follows itself (a note's Markdown link opens its new window without the
 * client) lose the hand-back as they are clicked, before the browser reads their address: a
 * second line behind `contentHref`, for links some renderer made without it.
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
