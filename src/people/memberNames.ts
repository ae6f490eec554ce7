import { isPending, type Member } from "./roles";
import { isDemoSession } from "../lib/server";
import { MARKS, personMark, type PersonMark } from "../ui/personMark";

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

/** A member's mark: seeded by the picture address, else the name, else the e-mail; the e-mail's first letter when there is one. */
export function memberMark(src: string | null | undefined, fallback: string | null | undefined, email: string | null | undefined): PersonMark {
  const seed = (src || fallback || email || "?").toLowerCase();
  return personMark(MARKS.member, seed, email ? email.charAt(0) : (fallback ?? ""));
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
