import type { MenuAction } from "../ui/menuNavigation";

export type Role = "viewer" | "member" | "admin" | "owner";

/**
 * What the client knows of the viewer's role: a role, `null` while it cannot tell (the service then
 * decides), or "none" once a loaded roster shows the viewer is in neither list.
 */
export type ViewerRole = Role | null | "none";

export const ROLES: readonly { role: Role; label: string; description: string }[] = [
  { role: "viewer", label: "Viewer", description: "Runs jobs and asks the agent. Can't change cells; their messages wait for a member's approval." },
  { role: "member", label: "Member", description: "Builds and changes the scene, connects accounts, sets up schedules and approves." },
  { role: "admin", label: "Admin", description: "Also invites and removes people and changes their roles, up to admin." },
  { role: "owner", label: "Owner", description: "Also makes other owners and can delete the world." },
];

export const isRole = (value: unknown): value is Role => ROLES.some((entry) => entry.role === value);

const rank = (role: ViewerRole): number => (role === null || role === "none" ? -1 : ROLES.findIndex((entry) => entry.role === role));

export function roleLabel(role: string | null | undefined): string {
  if (!role) return "";
  return ROLES.find((entry) => entry.role === role)?.label ?? role.charAt(0).toUpperCase() + role.slice(1);
}

export const roleDetail = (role: string | null | undefined): string | undefined => ROLES.find((entry) => entry.role === role)?.description;

export type Member = {
  id: string;
  user_id?: string | null;
  scene_id?: string | null;
  name?: string | null;
  email?: string | null;
  github_username?: string | null;
  avatar_url?: string | null;
  role: string;
  pending_invite?: boolean;
  invited_at?: string | null;
  joined_at?: string | null;
};

export const isPending = (entry: Member): boolean => entry.pending_invite === true || (!!entry.invited_at && !entry.joined_at);

export const canManageRoles = (role: ViewerRole): boolean => role === null || rank(role) >= rank("admin");

export function assignableRoles(role: ViewerRole): Role[] {
  if (!canManageRoles(role)) return [];
  return ROLES.map((entry) => entry.role).filter((each) => each !== "owner" || role === "owner");
}

export const canChangeMember = (viewer: ViewerRole, target: string): boolean =>
  canManageRoles(viewer) && (target !== "owner" || viewer === "owner");

export function isOnlyOwner(entry: Member, list: readonly Member[]): boolean {
  if (isPending(entry) || entry.role !== "owner") return false;
  return list.filter((each) => each.role === "owner" && !isPending(each)).length <= 1;
}

export function higherRole(a: Role | null, b: Role | null): Role | null {
  if (a === null) return b;
  if (b === null) return a;
  return rank(b) > rank(a) ? b : a;
}

function roleIn(me: string | null, list: readonly Member[] | null): Role | null {
  if (!me || !list) return null;
  const role = list.find((entry) => entry.user_id === me && !isPending(entry))?.role;
  return isRole(role) ? role : null;
}

export function effectiveRole(
  me: string | null,
  members: readonly Member[] | null,
  roster: readonly Member[] | null,
  inherits: boolean,
  knownRole: unknown,
): Role | null {
  const found = higherRole(roleIn(me, members), inherits ? roleIn(me, roster) : null);
  if (found) return found;
  return isRole(knownRole) ? knownRole : null;
}

/**
 * The viewer's role for the controls. Not knowing it lets the service decide, but only until a
 * non-empty roster has loaded without the viewer in it: a guest of one scene must not be offered
 * the world's management controls.
 */
export function viewerRole(
  me: string | null,
  members: readonly Member[] | null,
  roster: readonly Member[] | null,
  inherits: boolean,
  knownRole: unknown,
): ViewerRole {
  const role = effectiveRole(me, members, roster, inherits, knownRole);
  if (role) return role;
  const rosterLacksMe = !!roster && roster.length > 0 && !roster.some((entry) => !!me && entry.user_id === me);
  return rosterLacksMe ? "none" : null;
}

export type RoleMenuItem = MenuAction & { label: string; detail: string };

export function roleMenuItems(current: string, assignable: readonly Role[], onPick: (role: Role) => void, locked: boolean): RoleMenuItem[] {
  return ROLES.filter((entry) => assignable.includes(entry.role) || entry.role === current).map((entry) => ({
    label: entry.label,
    detail: entry.description,
    checked: entry.role === current,
    disabled: locked && entry.role !== current,
    onSelect: () => onPick(entry.role),
  }));
}
