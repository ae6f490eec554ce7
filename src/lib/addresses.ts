import { addressApi } from "./api/search";
import { withoutHandback } from "./contentAddress";
import { openableUrl } from "./openExternal";
import { getSessionToken } from "./server";
import type { AddressTarget } from "./types";
import { announceUrlChange, navigateTo } from "./urlState";

// In-app item addresses ("/ast_…", "/world/scene:notes", "/world/x_y") name a cell or scene
// by reference; the address service turns them into a world, a scene and an open cell.

export type SharePageContext = { sceneId: string; token: string; open: (cellId: string) => void };

let sharePage: SharePageContext | null = null;

// The opened cell that the address's fragment (an anchor inside it) belongs to.
let pendingAnchoredCell: string | null =
  typeof window !== "undefined" && window.location.hash
    ? new URLSearchParams(window.location.search).get("asset")
    : null;

function decodePath(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

const BARE_ID = /^\/(ast|scn)_[A-Za-z0-9]+\/?$/;
const NAMED_ITEM = /^\/[a-z0-9-]+(\/[a-z0-9-]+)?(@[^/:]+(\/[^/:]+)?)?:[^/]/;
const SLUG_ITEM = /^\/([a-z0-9-]+)(?:\/([a-z0-9-]+))?(?:@[^/]+)?\/([^/]+)/;
const RESERVED_FIRST = new Set(["api", "f", "s", "share"]);
const RESERVED_INNER = new Set(["openai", "v1", "share", "embed", "oauth", "mcp"]);

export function isItemAddress(path: string): boolean {
  const decoded = decodePath(path);
  if (BARE_ID.test(decoded) || NAMED_ITEM.test(decoded)) return true;
  const match = SLUG_ITEM.exec(decoded);
  if (!match) return false;
  const [, first, second, last] = match;
  if (RESERVED_FIRST.has(first)) return false;
  if (second !== undefined && RESERVED_INNER.has(second)) return false;
  if (!/^[a-z0-9][a-z0-9_]*$/.test(last) || RESERVED_INNER.has(last)) return false;
  return second !== undefined || last.includes("_");
}

/** What the address service is asked about: the decoded path without leading slashes, and the raw query. */
export function addressReference(pathname: string, search: string): string {
  return decodePath(pathname).replace(/^\/+/, "") + search;
}

/** The world and scene that an unresolvable item address most likely meant. */
export function fallbackSlugs(pathname: string): { worldSlug: string | null; sceneSlug: string | null } {
  const name = decodePath(pathname).replace(/^\/+/, "").split(/[:@]/)[0];
  if (name.startsWith("ast_") || name.startsWith("scn_")) return { worldSlug: null, sceneSlug: null };
  const [world, scene] = name.split("/");
  return {
    worldSlug: world || null,
    sceneSlug: scene !== undefined && /^[a-z0-9-]+$/.test(scene) ? scene : null,
  };
}

/** New-window opening of a content link; only web and mail addresses are opened. */
function openInNewWindow(href: string): void {
  const target = openableUrl(href);
  if (target) window.open(target, "_blank", "noopener");
  else console.warn("[address] refused a link that is not http, https or mailto");
}

async function ask(lookup: () => Promise<AddressTarget>): Promise<AddressTarget | null> {
  try {
    return await lookup();
  } catch {
    return null;
  }
}

async function resolveInPlace(link: URL, replace: boolean): Promise<void> {
  const answer = await ask(() => addressApi.open(addressReference(link.pathname, link.search)));
  if (!answer) {
    if (!replace) {
      openInNewWindow(link.href);
      return;
    }
    navigateTo({ ...fallbackSlugs(link.pathname), setParams: { asset: null }, hash: "", replace: true });
    return;
  }
  const cellId = answer.asset_id || null;
  pendingAnchoredCell = cellId;
  navigateTo({
    worldSlug: answer.world_slug,
    sceneSlug: answer.scene_slug,
    setParams: { asset: cellId },
    hash: cellId ? link.hash : "",
    replace,
  });
}

export async function openAddressOnLoad(): Promise<void> {
  if (isItemAddress(window.location.pathname)) await resolveInPlace(new URL(window.location.href), true);
}

export async function resolveCurrentAddress(): Promise<void> {
  const here = new URL(window.location.href);
  const answer = await ask(() => addressApi.open(addressReference(here.pathname, here.search)));
  if (!answer?.asset_id) return;
  pendingAnchoredCell = answer.asset_id;
  navigateTo({
    worldSlug: answer.world_slug,
    sceneSlug: answer.scene_slug,
    setParams: { asset: answer.asset_id },
    replace: true,
  });
}

export async function openAppLink(href: string): Promise<void> {
  let link: URL;
  try {
    link = new URL(withoutHandback(href), window.location.href);
  } catch {
    return;
  }
  if (!isItemAddress(link.pathname)) {
    openInNewWindow(link.href);
    return;
  }
  if (sharePage) {
    const context = sharePage;
    const answer = await ask(() => addressApi.onSharePage(context, addressReference(link.pathname, link.search)));
    if (!answer?.asset_id) {
      openInNewWindow(link.href);
      return;
    }
    pendingAnchoredCell = answer.asset_id;
    window.history.replaceState(window.history.state, "", window.location.pathname + window.location.search + link.hash);
    announceUrlChange();
    context.open(answer.asset_id);
    return;
  }
  if (!getSessionToken()) {
    openInNewWindow(link.href);
    return;
  }
  await resolveInPlace(link, false);
}

export function setSharePageContext(context: SharePageContext | null): void {
  sharePage = context;
}

export function anchorHashFor(cellId: string): string {
  return pendingAnchoredCell === cellId ? window.location.hash : "";
}

export function clearAnchorHash(cellId: string | null | undefined): void {
  if (!window.location.hash || pendingAnchoredCell === (cellId ?? null)) return;
  pendingAnchoredCell = null;
  window.history.replaceState(window.history.state, "", window.location.pathname + window.location.search);
  announceUrlChange();
}
