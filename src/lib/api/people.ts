import { setCurrentUserId } from "../server";
import type { User } from "../types";
import { get, send, seg, q } from "./request";

export const meApi = {
  async me(): Promise<User> {
    const user = await get<User>("/auth/me");
    setCurrentUserId(user.id);
    return user;
  },
  setLanguage: (code: string | null) => send("PATCH", "/auth/me", { language: code }),
};

export const blueprintsApi = {
  use: (id: string, requestId: string, setup?: string | null) =>
    send<{ path: string }>("POST", `/blueprints/${seg(id)}/use`, setup == null ? { requestId } : { requestId, setup }),
};

const members = (sceneId: string) => `/api/scenes/${seg(sceneId)}/members`;

export const membersApi = {
  list: (sceneId: string) => get(members(sceneId)),
  roster: (sceneId: string) => get(`${members(sceneId)}?inherited=1`),
  add: (sceneId: string, body: Record<string, unknown>) => send("POST", members(sceneId), body),
  updateRole: (sceneId: string, userId: string, role: string) =>
    send("PUT", `${members(sceneId)}/${seg(userId)}`, { role }),
  remove: (sceneId: string, userId: string) => send("DELETE", `${members(sceneId)}/${seg(userId)}`),
  resendInvite: (sceneId: string, userId: string) => send("POST", `${members(sceneId)}/${seg(userId)}/resend`),
};

export const inviteLinksApi = {
  list: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/invite-links`),
  create: (sceneId: string, body: Record<string, unknown> = {}) =>
    send("POST", `/api/scenes/${seg(sceneId)}/invite-links`, body),
  setApproval: (sceneId: string, linkId: string, on: boolean) =>
    send("PATCH", `/api/scenes/${seg(sceneId)}/invite-links/${seg(linkId)}`, { requires_approval: on }),
  turnOff: (sceneId: string, linkId: string) => send("DELETE", `/api/scenes/${seg(sceneId)}/invite-links/${seg(linkId)}`),
  waiting: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/join-requests`),
  decide: (sceneId: string, requestId: string, decision: string) =>
    send("POST", `/api/scenes/${seg(sceneId)}/join-requests/${seg(requestId)}/${seg(decision)}`),
};

export const mountsApi = {
  list: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/mounts`),
  createLink: (sceneId: string, body: Record<string, unknown>) =>
    send("POST", `/api/scenes/${seg(sceneId)}/mount-links`, body),
  setVisible: (sceneId: string, worldId: string, visible: boolean) =>
    send("PATCH", `/api/scenes/${seg(sceneId)}/mounts/${seg(worldId)}`, { is_visible_to_org: visible }),
  stop: (sceneId: string, worldId: string) => send("DELETE", `/api/scenes/${seg(sceneId)}/mounts/${seg(worldId)}`),
};

export const peopleSearchApi = {
  searchUsers: (query: string, limit = 8) => get(`/api/github/users/search?q=${q(query)}&limit=${q(limit)}`),
  suggestions: () => get("/api/github/suggestions"),
};

