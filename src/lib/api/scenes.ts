import { failedAnswer, parseErrorBody } from "../apiFetch";
import { getServerBase, getSessionToken, serviceFetch } from "../server";
import { toJobRow } from "../records";
import type { FullScene, JobRow, Scene, SceneDelta } from "../types";
import { get, send, seg, q } from "./request";

export type MoveResult = { wouldLoseAccess: unknown[] } | Record<string, unknown>;
export type NestResult = { scene: unknown } | { audience: { gains: unknown[]; losses: unknown[] } };

export const scenesApi = {
  children: (sceneId: string, { includeArchived = false }: { includeArchived?: boolean } = {}) =>
    get<Scene[]>(`/api/scenes/${seg(sceneId)}/children${includeArchived ? "?includeArchived=true" : ""}`),
  listRoots: () => get<Scene[]>("/api/worlds"),
  cellOpened: (sceneId: string, cellId: string) =>
    send("POST", `/api/scenes/${seg(sceneId)}/cells/${seg(cellId)}/open`),

  async move(
    sceneId: string,
    opts: { targetWorldId: string; accountAssetPolicy?: "copy" | "disconnect"; grantAccess?: boolean },
  ): Promise<MoveResult> {
    try {
      return await send<Record<string, unknown>>("POST", `/api/scenes/${seg(sceneId)}/move`, {
        target_parent_id: opts.targetWorldId,
        account_asset_policy: opts.accountAssetPolicy,
        grant_access: opts.grantAccess === true,
      });
    } catch (error) {
      const body = parseErrorBody(error);
      const losers = body && !Array.isArray(body) ? body.would_lose_access : undefined;
      if (opts.grantAccess !== true && Array.isArray(losers) && losers.length > 0) return { wouldLoseAccess: losers };
      throw error;
    }
  },

  async nest(sceneId: string, parentId: string, confirm: boolean, order?: string[]): Promise<NestResult> {
    const body: Record<string, unknown> = { target_parent_id: parentId, within_world: true };
    if (confirm) body.confirm = true;
    if (order !== undefined) body.order = order;
    try {
      return { scene: await send("POST", `/api/scenes/${seg(sceneId)}/move`, body) };
    } catch (error) {
      const parsed = parseErrorBody(error);
      const audience = parsed && !Array.isArray(parsed) ? (parsed.audience as Record<string, unknown> | undefined) : undefined;
      if (audience && Array.isArray(audience.gains) && Array.isArray(audience.losses)) {
        return { audience: audience as { gains: unknown[]; losses: unknown[] } };
      }
      throw error;
    }
  },

  copy: (sceneId: string, worldId: string) =>
    send<{ id: string }>("POST", `/api/scenes/${seg(sceneId)}/copy`, { target_world_id: worldId }),
  publishToLink: (sceneId: string, { dry = false }: { dry?: boolean } = {}) =>
    send<{ moved?: number }>("POST", `/api/scenes/${seg(sceneId)}/share/publish${dry ? "?dry=1" : ""}`),
  unpublishLink: (sceneId: string) => send("POST", `/api/scenes/${seg(sceneId)}/share/unpublish`),
  publicAddress: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/public-address`),
  setPublicAddress: (sceneId: string, on: boolean) => send("PUT", `/api/scenes/${seg(sceneId)}/public-address`, { on }),
  layerAudiences: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/layer-audiences`),
  renameLayer: (sceneId: string, layer: string, name: string) =>
    send("PATCH", `/api/scenes/${seg(sceneId)}/layers/${seg(layer)}`, { name }),
  deleteLayer: (sceneId: string, layer: string) => send("DELETE", `/api/scenes/${seg(sceneId)}/layers/${seg(layer)}`),
  layerChrome: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/layer-chrome`),
  fetch: (sceneId: string, since?: string | null) =>
    get<SceneDelta>(`/api/scenes/${seg(sceneId)}/fetch${since ? `?since=${q(since)}` : ""}`),
  getShareLink: (sceneId: string) => get<{ url: string }>(`/api/scenes/${seg(sceneId)}/share`),
  full: (sceneId: string) => get<FullScene>(`/api/scenes/${seg(sceneId)}/full`),
  create: (fields: { parentId?: string | null; [key: string]: unknown }) =>
    send<Scene>("POST", fields.parentId ? "/api/scenes" : "/api/worlds", fields),
  update: (sceneId: string, settings: Record<string, unknown>) => send<Scene>("PUT", `/api/scenes/${seg(sceneId)}`, settings),
};

/** The query of the job list: scene, then filter or origin, then paging. */
export function jobListQuery({
  sceneId,
  filter,
  origin,
  limit,
  offset,
}: {
  sceneId: string;
  filter?: string | null;
  origin?: string | null;
  limit?: number;
  offset?: number;
}): string {
  const params = new URLSearchParams({ scene_id: sceneId });
  if (filter === "runs") params.set("origin", "schedule");
  else if (filter) params.set("filter", filter);
  if (origin) params.set("origin", origin);
  params.set("limit", String(limit || 50));
  params.set("offset", String(offset || 0));
  return params.toString();
}

export type JobList = { jobs: JobRow[]; [key: string]: unknown };

export const jobsApi = {
  getShareLink: (jobId: string) => get<{ url: string }>(`/api/jobs/${seg(jobId)}/share`),
  setLayer: (jobId: string, layer: "mine" | null) => send("POST", `/api/jobs/${seg(jobId)}/layer`, { layer }),
  patch: (jobId: string, changes: Record<string, unknown>) => send("PATCH", `/api/jobs/${seg(jobId)}`, changes),
  delete: (jobId: string) => send("DELETE", `/api/jobs/${seg(jobId)}`),
  /** Whether the service still has the job: false on its not-found answer; any other failure throws. */
  async exists(jobId: string): Promise<boolean> {
    const token = getSessionToken();
    const answer = await serviceFetch(`${getServerBase()}/v2/jobs/${seg(jobId)}`, { headers: token ? { Authorization: `Bearer ${token}` } : {} });
    if (answer.status === 404) return false;
    if (!answer.ok) throw await failedAnswer(answer);
    // Only the answer's status matters here, not the job's transcript.
    void answer.body?.cancel().catch(() => undefined);
    return true;
  },
  async list(query: Parameters<typeof jobListQuery>[0]): Promise<JobList> {
    const answer = await get<Record<string, unknown>>(`/api/jobs?${jobListQuery(query)}`);
    const items = Array.isArray(answer.jobs) ? (answer.jobs as Record<string, unknown>[]) : [];
    return { ...answer, jobs: items.map(toJobRow) };
  },
};

export const subscriptionsApi = {
  create: (body: Record<string, unknown>) => send("POST", "/api/subscriptions", { graders: ["always"], ...body }),
  update: (id: string, body: Record<string, unknown>) => send("PATCH", `/api/subscriptions/${seg(id)}`, body),
  trigger: (id: string) =>
    // The service expects the literal empty object as the body.
    send("POST", `/api/subscriptions/${seg(id)}/trigger`, {}),
  remove: (id: string) => send("DELETE", `/api/subscriptions/${seg(id)}`),
  async runs(id: string): Promise<unknown[]> {
    const answer = await get<{ jobs?: unknown[] }>(`/api/subscriptions/${seg(id)}/runs`);
    return answer.jobs ?? [];
  },
};

export const scheduleApi = {
  async preview(schedule: Record<string, unknown>): Promise<{ runs: unknown[]; summary: unknown }> {
    const answer = await send<{ runs?: unknown[]; summary?: unknown }>("POST", "/api/schedule/preview", schedule);
    return { runs: answer.runs ?? [], summary: answer.summary };
  },
};

export const agentsApi = {
  list: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/agents`),
};

export const welcomeApi = {
  list: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/welcome`),
};

export const viewsApi = {
  setViewConfig: (sceneId: string, cellId: string, viewConfig: Record<string, unknown>) =>
    send("PUT", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}`, { view_config: viewConfig }),
  setViewConfigBatch: (sceneId: string, updates: unknown[]) =>
    send("PUT", `/api/scenes/${seg(sceneId)}/assets/reorder`, { updates }),
  setLayer: (sceneId: string, cellId: string, layer: string | null) =>
    send<{ layer_slug?: string | null; layer_value?: unknown }>("POST", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}/layer`, { layer }),
  transfer: (sceneId: string, cellId: string, targetSceneId: string, mode: string) =>
    send("POST", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}/transfer`, {
      target_scene_id: targetSceneId,
      mode,
      include_view_config: true,
    }),
  shareLink: (cellId: string) => get<{ url: string }>(`/api/views/${seg(cellId)}/share`),
  resetShareLink: (cellId: string) => send<{ url: string }>("POST", `/api/views/${seg(cellId)}/share/revoke`),
  unshareLink: (cellId: string) => send("POST", `/api/views/${seg(cellId)}/share/unshare`),
  sendCell: (cellId: string, body: Record<string, unknown>) => send("POST", `/api/views/${seg(cellId)}/send`, body),
};
