export type InviteLink = {
  id: string;
  url: string;
  role?: string;
  uses?: number;
  maxUses?: number | null;
  expiresAt?: string | null;
  status?: string;
  requiresApproval?: boolean;
};

export type JoinRequest = { id: string; name?: string | null; email?: string | null; requestedAt?: string | null };

export type Mount = {
  world_id: string;
  world_name?: string | null;
  role_cap?: string;
  is_visible_to_org?: boolean;
  created_at?: string | null;
  yours?: boolean;
};

export type MountsView = { mounts?: Mount[]; can_share?: boolean; can_stop?: boolean; home_world?: { name?: string | null } | null };

/** The day number and short month name, in local time. */
export function shortDate(timestamp: string | null | undefined): string {
  const date = timestamp ? new Date(timestamp) : null;
  if (!date || Number.isNaN(date.getTime())) return "";
  return `${date.getDate()} ${date.toLocaleString("en-US", { month: "short" })}`;
}

export const joinsAs = (role: string | undefined): string => (role === "viewer" ? "Joins as viewer" : "Joins as member");

export function inviteLinkSummary(link: InviteLink): string {
  const uses = link.uses ?? 0;
  const used = link.maxUses != null ? `${uses} of ${link.maxUses} used` : `${uses} used`;
  const end = link.expiresAt ? `until ${shortDate(link.expiresAt)}` : "no end date";
  return `${joinsAs(link.role)} · ${used} · ${end}`;
}

export function lastLinkNote(status: string | undefined): string {
  if (status === "expired") return "The last link expired. Make a new one to invite more people.";
  if (status === "full") return "The last link was used as often as it allows. Make a new one.";
  return "The last link was turned off. Make a new one to invite more people.";
}

/** The link that admits people now, else the one that did last. */
export function pickLinks(links: readonly InviteLink[]): { current: InviteLink | null; last: InviteLink | null } {
  const current = links.find((link) => link.status === "open") ?? null;
  return { current, last: current ? null : links[0] ?? null };
}

export function mountSummary(mount: Mount): string {
  const parts = [mount.role_cap === "viewer" ? "Viewers" : "Members"];
  if (mount.is_visible_to_org === false) parts.push("only its admins");
  if (mount.created_at) parts.push(`since ${shortDate(mount.created_at)}`);
  return parts.join(" · ");
}

/** Which form the other-worlds section shows: the viewer's world as a guest, the home world's, or none. */
export function otherWorldsForm(view: MountsView): { kind: "guest"; mount: Mount } | { kind: "host" } | { kind: "none" } {
  const mounts = view.mounts ?? [];
  const yours = view.can_stop ? undefined : mounts.find((mount) => mount.yours);
  if (yours) return { kind: "guest", mount: yours };
  if (!view.can_share && mounts.length === 0) return { kind: "none" };
  return { kind: "host" };
}

/** A link as it is shown: without its web scheme. */
export const bareLink = (url: string): string => url.replace(/^https?:\/\//i, "");
