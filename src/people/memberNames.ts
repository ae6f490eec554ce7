import { isPending, type Member } from "./roles";
import { isDemoSession } from "../lib/server";

export function memberDisplayName(entry: Pick<Member, "name" | "github_username" | "email">): string | null {
  const name = (entry.name ?? "").trim();
  if (!name || name === "Unknown") return null;
  const same = (other: string | null | undefined) => !!other && other.toLowerCase() === name.toLowerCase();
  const local = entry.email ? entry.email.split("@")[0] : null;
  return same(entry.github_username) || same(entry.email) || same(local) ? null : name;
}

/** The row's name line and the smaller line under it. */
export function memberNameLines(entry: Pick<Member, "name" | "github_username" | "email">): { name: string; sub: string } {
  const handle = entry.github_username ? `@${entry.github_username}` : null;
  const name = memberDisplayName(entry) ?? handle ?? entry.email ?? "Unknown";
  const sub = [handle, entry.email ?? null].filter((part): part is string => !!part && part !== name).join(" · ");
  return { name, sub };
}

export function worldCandidates(roster: readonly Member[], list: readonly Member[], query: string): Member[] {
  const taken = new Set(list.map((entry) => entry.user_id).filter(Boolean));
  const needle = query.toLowerCase();
  return roster.filter((entry) => {
    if (!entry.user_id || taken.has(entry.user_id)) return false;
    if (!needle) return true;
    return [entry.name, entry.github_username, entry.email].some((field) => !!field && field.toLowerCase().includes(needle));
  });
}

/** In this scene only: the world's roster (whose id is known) does not hold them. */
export function isGuest(entry: Member, rosterIds: ReadonlySet<string>, worldId: string | null, isWorld: boolean): boolean {
  if (isWorld || !worldId || isPending(entry)) return false;
  return !entry.user_id || !rosterIds.has(entry.user_id);
}

export const userIds = (list: readonly Member[]): Set<string> => new Set(list.map((entry) => entry.user_id).filter((id): id is string => !!id));

export const worldIdOf = (roster: readonly Member[]): string | null => roster[0]?.scene_id ?? null;

export function avatarHue(seed: string): number {
  let hue = 7;
  for (let at = 0; at < seed.length; at += 1) hue = (Math.imul(hue, 31) + seed.charCodeAt(at)) >>> 0;
  return hue % 360;
}

export function avatarInitials(fallback: string | null | undefined, email: string | null | undefined): string {
  if (email) return email.charAt(0).toUpperCase();
  const words = (fallback ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0].charAt(0) + words[1].charAt(0)).toUpperCase();
  return (words[0] ?? "").slice(0, 2).toUpperCase();
}

/** Only web images load; anything else (data:, javascript:, file:) falls back to initials. */
export function webImage(url: string | null | undefined): string | null {
  // The demo loads no picture from the service: the initials stand in.
  if (!url || isDemoSession()) return null;
  try {
    const parsed = new URL(url, "https://invalid.example/");
    return (parsed.protocol === "http:" || parsed.protocol === "https:") && /^https?:/i.test(url.trim()) ? url : null;
  } catch {
    return null;
  }
}
