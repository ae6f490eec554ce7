import { useMemo, useSyncExternalStore } from "react";
import { HANDBACK_PARAMS } from "./contentAddress";

// The address is the client's navigation state. Every change the client makes itself is
// announced with "tovrel:urlchange"; the browser's own moves arrive as "popstate".

export const URL_CHANGE_EVENT = "tovrel:urlchange";

export type PathSlugs = { worldSlug: string | null; sceneSlug: string | null };

export function announceUrlChange(): void {
  window.dispatchEvent(new Event(URL_CHANGE_EVENT));
}

function subscribeToAddress(callback: () => void): () => void {
  window.addEventListener("popstate", callback);
  window.addEventListener(URL_CHANGE_EVENT, callback);
  return () => {
    window.removeEventListener("popstate", callback);
    window.removeEventListener(URL_CHANGE_EVENT, callback);
  };
}

const isEmpty = (value: string | null | undefined): boolean => value == null || value === "";

export function pathSegments(pathname: string): string[] {
  return pathname.split("/").filter((part) => part !== "");
}

export function slugsOfPath(pathname: string): PathSlugs {
  const [world, scene] = pathSegments(pathname);
  return { worldSlug: world ?? null, sceneSlug: scene ?? null };
}

export function pathForSlugs(worldSlug: string | null | undefined, sceneSlug: string | null | undefined): string {
  return "/" + [worldSlug, sceneSlug].filter((slug) => !isEmpty(slug)).join("/");
}

function pairOf(pathname: string): string | null {
  const parts = pathSegments(pathname);
  return parts.length >= 2 ? `${parts[0]}/${parts[1]}` : null;
}

/** An open job or cell belongs to its scene: leaving that scene drops both parameters. */
export function dropsOpenItems(oldPath: string, newPath: string): boolean {
  const oldPair = pairOf(oldPath);
  return oldPair !== null && oldPair !== pairOf(newPath);
}

export type Navigation = {
  worldSlug?: string | null;
  sceneSlug?: string | null;
  setParams?: Record<string, string | null | undefined>;
  hash?: string;
  replace?: boolean;
};

/** The address that `navigateTo` moves to from `current` (path, query and fragment). */
export function navigationTarget(current: { pathname: string; search: string; hash: string }, nav: Navigation): string {
  const path = pathForSlugs(nav.worldSlug, nav.sceneSlug);
  const params = new URLSearchParams(current.search);
  if (dropsOpenItems(current.pathname, path)) {
    params.delete("job");
    params.delete("asset");
  }
  for (const [name, value] of Object.entries(nav.setParams ?? {})) {
    if (isEmpty(value)) params.delete(name);
    else params.set(name, value as string);
  }
  // The client's own addresses lose the hand-back at load; a search hit must not put one back.
  for (const name of HANDBACK_PARAMS) params.delete(name);
  let hash = current.hash;
  if (nav.hash !== undefined) hash = nav.hash === "" || nav.hash.startsWith("#") ? nav.hash : `#${nav.hash}`;
  const query = params.toString();
  return path + (query ? `?${query}` : "") + hash;
}

function go(address: string, replace: boolean | undefined): void {
  if (replace) window.history.replaceState({}, "", address);
  else window.history.pushState({}, "", address);
  announceUrlChange();
}

export function readQueryParam(name: string): string | null {
  return new URLSearchParams(window.location.search).get(name);
}

function withQueryParam(name: string, value: string | null | undefined): string {
  const params = new URLSearchParams(window.location.search);
  if (isEmpty(value)) params.delete(name);
  else params.set(name, value as string);
  const query = params.toString();
  return window.location.pathname + (query ? `?${query}` : "") + window.location.hash;
}

export function pushQueryParam(name: string, value: string | null | undefined): void {
  go(withQueryParam(name, value), false);
}

export function replaceQueryParam(name: string, value: string | null | undefined): void {
  go(withQueryParam(name, value), true);
}

export function useQueryParam(name: string): [string | null, (value: string | null | undefined) => void] {
  const value = useSyncExternalStore(subscribeToAddress, () => readQueryParam(name));
  const set = useMemo(() => (next: string | null | undefined) => pushQueryParam(name, next), [name]);
  return [value, set];
}

export function readPathSlugs(): PathSlugs {
  return slugsOfPath(window.location.pathname);
}

export function usePathSlugs(): PathSlugs {
  const pathname = useSyncExternalStore(subscribeToAddress, () => window.location.pathname);
  return useMemo(() => slugsOfPath(pathname), [pathname]);
}

export function setPathSlugs(
  worldSlug: string | null | undefined,
  sceneSlug: string | null | undefined,
  { replace = false }: { replace?: boolean } = {},
): void {
  go(navigationTarget(window.location, { worldSlug, sceneSlug }), replace);
}

export function navigateTo(nav: Navigation): void {
  go(navigationTarget(window.location, nav), nav.replace);
}

/** Follows a scene's renamed slug without a new history entry. */
export function replaceSceneSlug(slug: string): void {
  const parts = window.location.pathname.split("/");
  // parts[0] is the empty text before the leading "/"; segments are then 1 and 2.
  const segments = pathSegments(window.location.pathname);
  if (segments.length < 2 || segments[1] === slug) return;
  let seen = 0;
  const index = parts.findIndex((part) => part !== "" && ++seen === 2);
  parts[index] = slug;
  window.history.replaceState(window.history.state, "", parts.join("/") + window.location.search + window.location.hash);
  announceUrlChange();
}

export function slugMatches(scene: { slug?: string | null; former_slugs?: string[] | null }, slug: string | null | undefined): boolean {
  if (isEmpty(slug)) return false;
  return scene.slug === slug || (scene.former_slugs ?? []).includes(slug as string);
}
