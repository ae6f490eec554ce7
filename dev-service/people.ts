// People of scenes and worlds: member lists with invites, GitHub look-ups, invite links and join
// requests, other worlds a scene is shared into, and sending a cell to people.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json, Membership, Role, User } from "./records.ts";
import { shareCell } from "./sceneLayers.ts";
import { BadRequest, Forbidden, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const ROLES = ["viewer", "member", "admin", "owner"] as const;
type ListRole = (typeof ROLES)[number];
const isListRole = (value: unknown): value is ListRole => ROLES.includes(value as ListRole);
const rank = (role: Role | null | undefined): number => (isListRole(role) ? ROLES.indexOf(role) : -1);

// The same grammar the client checks: one address, nothing around it.
const ADDRESS = /^[^\s@<>()",;:]+@[a-z0-9-]+(\.[a-z0-9-]+)+$/;
const JOINED_AT = "2026-01-05T09:00:00.000Z";
const DAY_MS = 86_400_000;

type Invite = { id: string; role: ListRole; email: string | null; github_username: string | null; github_id: number | null; name: string | null; invited_at: string };
type InviteLink = { id: string; url: string; role: string; uses: number; maxUses: number | null; expiresAt: string | null; status: string; requiresApproval: boolean };
type JoinRequest = { id: string; userId: string; name: string; email: string; requestedAt: string };
type Mount = { world_id: string; role_cap: "viewer" | "member"; is_visible_to_org: boolean; created_at: string };
type MountLink = { token: string; sceneId: string; role_cap: "viewer" | "member"; share_existing: boolean; expiresAt: string; used: boolean };

const GITHUB_PEOPLE = [
  { id: 1001, login: "adapark", avatarUrl: null, type: "User" },
  { id: 1002, login: "noorh", avatarUrl: null, type: "User" },
  { id: 1003, login: "devuser", avatarUrl: null, type: "User" },
  { id: 2001, login: "octo-labs", avatarUrl: null, type: "Organization" },
  { id: 2002, login: "leepark", avatarUrl: null, type: "User" },
];

export class PeopleArea {
  invites = new Map<string, Invite[]>();
  links = new Map<string, InviteLink[]>();
  requests = new Map<string, JoinRequest[]>();
  mounts = new Map<string, Mount[]>();
  mountLinks = new Map<string, MountLink>();

  constructor() {
    this.reset();
  }

  reset(): void {
    this.invites.clear();
    this.links.clear();
    this.requests.clear();
    this.mountLinks.clear();
    this.mounts = new Map([["scn_board", [{ world_id: "scn_studio", role_cap: "member", is_visible_to_org: true, created_at: "2026-01-10T09:00:00.000Z" }]]]);
  }

  listOf<T>(map: Map<string, T[]>, sceneId: string): T[] {
    let list = map.get(sceneId);
    if (!list) map.set(sceneId, (list = []));
    return list;
  }

  /** A join request from someone who opened the scene's link; the test controls add them. */
  addJoinRequest(store: Store, sceneId: string, body: Json): Json {
    const user = store.user(typeof body.userId === "string" ? body.userId : "usr_noor");
    if (!user) throw new NotFound("no such user");
    const request = { id: newId("jrq_"), userId: user.id, name: user.name, email: user.email, requestedAt: typeof body.requestedAt === "string" ? body.requestedAt : new Date(Date.now() - 5 * 60_000).toISOString() };
    this.listOf(this.requests, sceneId).push(request);
    return request;
  }

  setLinkState(sceneId: string, body: Json): Json {
    const link = this.listOf(this.links, sceneId).find((each) => each.id === body.linkId) ?? this.listOf(this.links, sceneId)[0];
    if (!link) throw new NotFound("no link");
    if (typeof body.status === "string") link.status = body.status;
    if (typeof body.uses === "number") link.uses = body.uses;
    return { ...link };
  }

  acceptMountLink(store: Store, body: Json): Json {
    const link = [...this.mountLinks.values()].find((each) => each.token === body.token || (!body.token && !each.used));
    if (!link || link.used) throw new NotFound("no open mount link");
    const worldId = typeof body.worldId === "string" ? body.worldId : "scn_studio";
    link.used = true;
    this.listOf(this.mounts, link.sceneId).push({ world_id: worldId, role_cap: link.role_cap, is_visible_to_org: true, created_at: new Date().toISOString() });
    return { sceneId: link.sceneId, worldId, worldName: store.worldScene(worldId).name };
  }
}

function actorRole(store: Store, userId: string, sceneId: string): Role | null {
  let best: Role | null = null;
  const scene = store.sceneView(userId, sceneId);
  const inherits = scene.is_visible_to_org !== false;
  const own = store.memberList(userId, sceneId).find((m) => m.userId === userId)?.role ?? null;
  if (rank(own) > rank(best)) best = own;
  if (inherits || !own) {
    const role = store.role(userId, sceneId);
    if (rank(role) > rank(best)) best = role;
    const world = store.worldList(userId, sceneId);
    const worldRole = world.worldId === sceneId ? null : world.members.find((m) => m.userId === userId)?.role ?? null;
    if (inherits && rank(worldRole) > rank(best)) best = worldRole;
  }
  return best;
}

function mayManage(store: Store, userId: string, sceneId: string): Role {
  const role = actorRole(store, userId, sceneId);
  if (rank(role) < rank("admin")) throw new Forbidden("Only admins can invite people and change roles.");
  return role!;
}

function entryOf(sceneId: string, user: User, member: Membership): Json {
  return {
    id: `mem_${sceneId}_${user.id}`,
    user_id: user.id,
    scene_id: sceneId,
    name: user.name,
    email: user.email,
    github_username: user.github_username ?? null,
    avatar_url: null,
    role: member.role,
    pending_invite: false,
    invited_at: null,
    joined_at: JOINED_AT,
  };
}

const inviteEntry = (sceneId: string, invite: Invite): Json => ({
  id: invite.id,
  user_id: "",
  scene_id: sceneId,
  name: invite.name,
  email: invite.email,
  github_username: invite.github_username,
  avatar_url: null,
  role: invite.role,
  pending_invite: true,
  invited_at: invite.invited_at,
  joined_at: null,
});

function listEntries(store: Store, area: PeopleArea, userId: string, sceneId: string): Json[] {
  const people = store.memberList(userId, sceneId).filter((m) => isListRole(m.role));
  const entries = people.flatMap((member) => {
    const user = store.user(member.userId);
    return user ? [entryOf(sceneId, user, member)] : [];
  });
  return [...entries, ...area.listOf(area.invites, sceneId).map((invite) => inviteEntry(sceneId, invite))];
}

function roleOf(body: Json): ListRole {
  if (!isListRole(body.role)) throw new BadRequest("role must be viewer, member, admin or owner");
  return body.role;
}

function checkOffer(actor: Role, role: ListRole) {
  if (role === "owner" && actor !== "owner") throw new Forbidden("Only owners can make owners.");
}

function addMember(store: Store, area: PeopleArea, userId: string, sceneId: string, body: Json): Json {
  const actor = mayManage(store, userId, sceneId);
  const role = roleOf(body);
  checkOffer(actor, role);
  const list = store.memberList(userId, sceneId);
  const join = (user: User) => {
    if (list.some((m) => m.userId === user.id)) throw new BadRequest(`${user.name} is already here.`);
    const member: Membership = { userId: user.id, role };
    list.push(member);
    store.notifyMemberships(user.id);
    return entryOf(sceneId, user, member);
  };
  const invite = (fields: Partial<Invite>) => {
    const made: Invite = { id: newId("inv_"), role, email: null, github_username: null, github_id: null, name: null, invited_at: new Date().toISOString(), ...fields };
    area.listOf(area.invites, sceneId).push(made);
    return inviteEntry(sceneId, made);
  };
  if (typeof body.userId === "string") {
    const user = store.user(body.userId);
    if (!user) throw new NotFound("no such user");
    return join(user);
  }
  if (typeof body.email === "string") {
    const email = body.email.trim().toLowerCase();
    if (!ADDRESS.test(email)) throw new BadRequest("That is not an e-mail address.");
    const user = store.allUsers().find((each) => each.email.toLowerCase() === email);
    return user ? join(user) : invite({ email });
  }
  if (typeof body.githubUsername === "string" && body.githubUsername) {
    const login = body.githubUsername;
    const user = store.allUsers().find((each) => each.github_username?.toLowerCase() === login.toLowerCase());
    if (user) return join(user);
    return invite({ github_username: login, github_id: typeof body.githubId === "number" ? body.githubId : null, name: typeof body.name === "string" ? body.name : login });
  }
  throw new BadRequest("Name someone to add: userId, githubUsername or email.");
}

function onlyOwnerLeft(list: Membership[], member: Membership): boolean {
  return member.role === "owner" && list.filter((m) => m.role === "owner").length <= 1;
}

function findEntry(store: Store, area: PeopleArea, userId: string, sceneId: string, entryId: string) {
  const list = store.memberList(userId, sceneId);
  const member = list.find((m) => `mem_${sceneId}_${m.userId}` === entryId && isListRole(m.role));
  const invites = area.listOf(area.invites, sceneId);
  const invite = invites.find((each) => each.id === entryId);
  if (!member && !invite) throw new NotFound("No such member here.");
  return { list, member, invites, invite };
}

function changeRole(store: Store, area: PeopleArea, userId: string, sceneId: string, entryId: string, body: Json): Json {
  const actor = mayManage(store, userId, sceneId);
  const role = roleOf(body);
  checkOffer(actor, role);
  const { list, member, invite } = findEntry(store, area, userId, sceneId, entryId);
  const current = member?.role ?? invite!.role;
  if (current === "owner" && actor !== "owner") throw new Forbidden("Only owners can change an owner's role.");
  if (member && role !== "owner" && onlyOwnerLeft(list, member)) throw new BadRequest("The only owner here. Make someone else an owner first.");
  if (invite) {
    invite.role = role;
    return inviteEntry(sceneId, invite);
  }
  member!.role = role;
  store.notifyMemberships(member!.userId);
  return entryOf(sceneId, store.user(member!.userId)!, member!);
}

function removeMember(store: Store, area: PeopleArea, userId: string, sceneId: string, entryId: string): void {
  const { list, member, invites, invite } = findEntry(store, area, userId, sceneId, entryId);
  const leaving = member?.userId === userId;
  const actor = leaving ? null : mayManage(store, userId, sceneId);
  const current = member?.role ?? invite!.role;
  if (!leaving && current === "owner" && actor !== "owner") throw new Forbidden("Only owners can remove an owner.");
  if (member && onlyOwnerLeft(list, member)) throw new BadRequest("The only owner here. Make someone else an owner first.");
  if (invite) invites.splice(invites.indexOf(invite), 1);
  else {
    list.splice(list.indexOf(member!), 1);
    store.notifyMemberships(member!.userId);
  }
}

function mountsView(store: Store, area: PeopleArea, userId: string, sceneId: string): Json {
  store.checkVisible(userId, sceneId);
  const home = store.worldScene(sceneId);
  const homeRole = store.worldList(userId, sceneId).members.find((m) => m.userId === userId)?.role ?? null;
  const ownsHome = rank(homeRole) >= rank("admin");
  const myWorlds = new Set(store.worlds(userId).map((w) => w.id as string).filter((id) => rank(store.role(userId, id)) >= rank("admin")));
  const mounts = area.listOf(area.mounts, sceneId).map((mount) => ({
    ...mount,
    world_name: store.worldScene(mount.world_id).name,
    yours: myWorlds.has(mount.world_id),
  }));
  return { mounts, can_share: ownsHome, can_stop: ownsHome, home_world: { name: home.name } };
}

function findMount(store: Store, area: PeopleArea, userId: string, sceneId: string, worldId: string) {
  store.checkVisible(userId, sceneId);
  const mounts = area.listOf(area.mounts, sceneId);
  const mount = mounts.find((m) => m.world_id === worldId);
  if (!mount) throw new NotFound("That world does not have this scene.");
  const ownsHome = rank(store.worldList(userId, sceneId).members.find((m) => m.userId === userId)?.role) >= rank("admin");
  const ownsGuest = rank(store.role(userId, worldId)) >= rank("admin");
  if (!ownsHome && !ownsGuest) throw new Forbidden("Only admins of either world can change this.");
  return { mounts, mount };
}

function sendCell(store: Store, userId: string, cellId: string, body: Json, origin: string): Json {
  const cell = store.findCell(userId, cellId);
  if (!cell) throw new NotFound("cell not found");
  const to = Array.isArray(body.to) ? body.to : [];
  if (to.length === 0) throw new BadRequest("Name at least one person to send it to.");
  let email = false;
  const names: string[] = [];
  for (const item of to) {
    if (typeof item !== "string") throw new BadRequest("Each recipient is a text.");
    if (item.startsWith("@")) {
      const user = store.allUsers().find((each) => each.github_username?.toLowerCase() === item.slice(1).toLowerCase());
      if (!user) throw new BadRequest(`Nobody here is ${item}.`);
      names.push(user.name);
      continue;
    }
    const bracketed = /<([^<>]*)>$/.exec(item.trim());
    const address = (bracketed ? bracketed[1] : item).trim().toLowerCase();
    if (!ADDRESS.test(address)) throw new BadRequest(`${item} is not an e-mail address.`);
    email = true;
    names.push(address);
  }
  const sceneId = typeof body.scene_id === "string" ? body.scene_id : cell.sceneId;
  const jobs = store.sceneJobs(cell.sceneId);
  const now = new Date().toISOString();
  const job = {
    id: newId("job_"),
    title: `Sent “${cell.name}” to ${names.join(", ")}`,
    prompt: typeof body.note === "string" ? body.note : `Send ${cell.name}.`,
    status: "completed",
    run_status: null,
    origin: "human",
    created_at: now,
    updated_at: now,
    user_id: userId,
    agent_name: "Tovrel",
    blocked_on: null,
    schedule: null,
    message_count: 1,
  };
  jobs.unshift(job);
  store.jobsChanged(cell.sceneId);
  const answer: Json = { job_id: job.id, scene_id: sceneId };
  if (email) answer.share_url = shareCell(store, userId, cellId, origin, false).url;
  return answer;
}

export function mountPeople(area: PeopleArea, store: () => Store) {
  const api = new Hono<Env>();
  const user = (c: { get(key: "userId"): string }) => c.get("userId");

  api.get("/scenes/:id/members", (c) => {
    const sceneId = c.req.param("id");
    const s = store();
    if (c.req.query("inherited") !== "1") return c.json(listEntries(s, area, user(c), sceneId));
    const world = s.worldList(user(c), sceneId);
    return c.json(
      world.members.filter((m) => isListRole(m.role)).flatMap((member) => {
        const person = s.user(member.userId);
        return person ? [entryOf(world.worldId, person, member)] : [];
      }),
    );
  });
  api.post("/scenes/:id/members", async (c) => c.json(addMember(store(), area, user(c), c.req.param("id"), await jsonBody(c))));
  api.put("/scenes/:id/members/:entry", async (c) => c.json(changeRole(store(), area, user(c), c.req.param("id"), c.req.param("entry"), await jsonBody(c))));
  api.delete("/scenes/:id/members/:entry", (c) => {
    removeMember(store(), area, user(c), c.req.param("id"), c.req.param("entry"));
    return c.json({ ok: true });
  });
  api.post("/scenes/:id/members/:entry/resend", (c) => {
    const sceneId = c.req.param("id");
    mayManage(store(), user(c), sceneId);
    const invite = area.listOf(area.invites, sceneId).find((each) => each.id === c.req.param("entry"));
    if (!invite) throw new BadRequest("Only a pending invite can be sent again.");
    invite.invited_at = new Date().toISOString();
    return c.json(inviteEntry(sceneId, invite));
  });

  api.get("/github/users/search", (c) => {
    const q = (c.req.query("q") ?? "").toLowerCase();
    const limit = Math.max(1, Math.min(50, Number(c.req.query("limit")) || 8));
    return c.json(q.length < 2 ? [] : GITHUB_PEOPLE.filter((p) => p.login.includes(q)).slice(0, limit));
  });
  api.get("/github/suggestions", (c) =>
    c.json({ suggestions: GITHUB_PEOPLE.filter((p) => p.type === "User").slice(0, 2).map((p) => ({ login: p.login, avatarUrl: p.avatarUrl, source: "GitHub organization" })) }),
  );

  api.get("/scenes/:id/invite-links", (c) => {
    mayManage(store(), user(c), c.req.param("id"));
    return c.json({ links: [...area.listOf(area.links, c.req.param("id"))].reverse() });
  });
  api.post("/scenes/:id/invite-links", (c) => {
    const sceneId = c.req.param("id");
    mayManage(store(), user(c), sceneId);
    for (const link of area.listOf(area.links, sceneId)) if (link.status === "open") link.status = "revoked";
    const id = newId("lnk_");
    const link: InviteLink = { id, url: `${new URL(c.req.url).origin}/join/${id}`, role: "member", uses: 0, maxUses: null, expiresAt: null, status: "open", requiresApproval: true };
    area.listOf(area.links, sceneId).push(link);
    return c.json(link);
  });
  const linkOf = (sceneId: string, linkId: string) => {
    const link = area.listOf(area.links, sceneId).find((each) => each.id === linkId);
    if (!link) throw new NotFound("no such link");
    return link;
  };
  api.patch("/scenes/:id/invite-links/:link", async (c) => {
    mayManage(store(), user(c), c.req.param("id"));
    const body = await jsonBody(c);
    if (typeof body.requires_approval !== "boolean") throw new BadRequest("requires_approval must be true or false");
    linkOf(c.req.param("id"), c.req.param("link")).requiresApproval = body.requires_approval;
    return c.json({ ok: true });
  });
  api.delete("/scenes/:id/invite-links/:link", (c) => {
    mayManage(store(), user(c), c.req.param("id"));
    linkOf(c.req.param("id"), c.req.param("link")).status = "revoked";
    return c.json({ ok: true });
  });
  api.get("/scenes/:id/join-requests", (c) => {
    mayManage(store(), user(c), c.req.param("id"));
    return c.json({ waiting: area.listOf(area.requests, c.req.param("id")).map(({ userId: _user, ...rest }) => rest) });
  });
  api.post("/scenes/:id/join-requests/:request/:decision", (c) => {
    const sceneId = c.req.param("id");
    const decision = c.req.param("decision");
    if (decision !== "approve" && decision !== "decline") throw new NotFound("not found");
    mayManage(store(), user(c), sceneId);
    const waiting = area.listOf(area.requests, sceneId);
    const request = waiting.find((each) => each.id === c.req.param("request"));
    if (!request) throw new NotFound("That request is gone.");
    waiting.splice(waiting.indexOf(request), 1);
    if (decision === "approve") {
      const list = store().memberList(user(c), sceneId);
      if (!list.some((m) => m.userId === request.userId)) list.push({ userId: request.userId, role: "member" });
      store().notifyMemberships(request.userId);
    }
    return c.json({ ok: true });
  });

  api.get("/scenes/:id/mounts", (c) => c.json(mountsView(store(), area, user(c), c.req.param("id"))));
  api.post("/scenes/:id/mount-links", async (c) => {
    const sceneId = c.req.param("id");
    const view = mountsView(store(), area, user(c), sceneId);
    if (!view.can_share) throw new Forbidden("Only the home world's admins can share this scene.");
    const body = await jsonBody(c);
    if (body.role_cap !== "viewer" && body.role_cap !== "member") throw new BadRequest("role_cap must be viewer or member");
    const token = newId("mnt_");
    const expiresAt = new Date(Date.now() + 14 * DAY_MS).toISOString();
    area.mountLinks.set(token, { token, sceneId, role_cap: body.role_cap, share_existing: body.share_existing === true, expiresAt, used: false });
    return c.json({ url: `${new URL(c.req.url).origin}/mount/${token}`, expiresAt });
  });
  api.patch("/scenes/:id/mounts/:world", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.is_visible_to_org !== "boolean") throw new BadRequest("is_visible_to_org must be true or false");
    findMount(store(), area, user(c), c.req.param("id"), c.req.param("world")).mount.is_visible_to_org = body.is_visible_to_org;
    return c.json({ ok: true });
  });
  api.delete("/scenes/:id/mounts/:world", (c) => {
    const { mounts, mount } = findMount(store(), area, user(c), c.req.param("id"), c.req.param("world"));
    mounts.splice(mounts.indexOf(mount), 1);
    return c.json({ ok: true });
  });

  api.post("/views/:id/send", async (c) => c.json(sendCell(store(), user(c), c.req.param("id"), await jsonBody(c), new URL(c.req.url).origin)));
  return api;
}
