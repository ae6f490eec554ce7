// The jobs area: a scene's job list by tab with paging, share links, moving a job between its
// author's private layer and the team, marking it done or archived, renaming and deleting it.
import { randomBytes } from "node:crypto";
import type { Context, Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Job, Json } from "./records.ts";
import { BadRequest, Forbidden, jobArea, jobIsDone, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const FILTERS = ["open", "done", "sessions", "archived"];
const PATCH_KEYS = ["title", "is_done", "is_archived"];
const MAX_LIMIT = 200;

function whole(value: string | undefined, fallback: number, name: string): number {
  if (value === undefined || value === "") return fallback;
  if (!/^\d+$/.test(value)) throw new BadRequest(`${name} must be a whole number`);
  return Number(value);
}

/** Whether a job belongs in the list asked for: a tab (`filter`) and/or who started it (`origin`). */
function inList(job: Job, filter: string | undefined, origin: string | undefined): boolean {
  if (job.schedule) return false;
  if (filter === "archived") return job.is_archived === true && (!origin || job.origin === origin);
  if (job.is_archived) return false;
  if (origin) return job.origin === origin && (!filter || inTab(job, filter));
  return inTab(job, filter ?? "open");
}

function inTab(job: Job, filter: string): boolean {
  if (filter === "sessions") return jobArea(job) === "activity";
  if (jobArea(job) !== "work") return false;
  return filter === "done" ? jobIsDone(job) : !jobIsDone(job);
}

/** One row of the list, in the list's camel-case keys. */
export function jobListRow(job: Job): Json {
  return {
    id: job.id,
    title: job.title,
    status: job.status,
    runStatus: job.run_status,
    origin: job.origin,
    createdAt: job.created_at,
    updatedAt: job.updated_at,
    callCount: job.message_count ?? 0,
    messageCount: job.message_count ?? 0,
    assetIds: job.asset_ids ?? [],
    agentName: job.agent_name,
    userId: job.user_id,
    parentJobId: job.parent_job_id ?? null,
    isDone: jobIsDone(job),
    isArchived: job.is_archived === true,
    layerId: job.layer_id ?? null,
  };
}

export function mountJobs(app: Hono<Env>, store: () => Store): void {
  const user = (c: Context<Env>) => c.get("userId");

  const found = (c: Context<Env>) => {
    const hit = store().findJob(user(c), c.req.param("id") ?? "");
    if (!hit) throw new NotFound("job not found");
    return hit;
  };

  app.get("/api/jobs", (c) => {
    const sceneId = c.req.query("scene_id");
    if (!sceneId) throw new BadRequest("scene_id is required");
    const filter = c.req.query("filter") || undefined;
    if (filter && !FILTERS.includes(filter)) throw new BadRequest(`unknown filter: ${filter}`);
    const origin = c.req.query("origin") || undefined;
    const limit = Math.min(whole(c.req.query("limit"), 50, "limit"), MAX_LIMIT);
    const offset = whole(c.req.query("offset"), 0, "offset");
    store().checkVisible(user(c), sceneId);
    const rows = store()
      .sceneJobs(sceneId)
      .filter((job) => (!job.layer_id || job.user_id === user(c)) && inList(job, filter, origin))
      .sort((a, b) => (b.updated_at ?? b.created_at).localeCompare(a.updated_at ?? a.created_at) || a.id.localeCompare(b.id));
    const page = rows.slice(offset, offset + limit);
    return c.json({ jobs: page.map(jobListRow), hasMore: offset + page.length < rows.length, total: rows.length });
  });

  app.get("/api/jobs/:id/share", (c) => {
    const { job } = found(c);
    job.share_token ??= randomBytes(12).toString("base64url");
    return c.json({ url: `${new URL(c.req.url).origin}/share/job/${job.share_token}` });
  });

  app.post("/api/jobs/:id/layer", async (c) => {
    const { sceneId, job } = found(c);
    const { layer } = await jsonBody(c);
    if (layer !== "mine" && layer !== null) throw new BadRequest('layer must be "mine" or null');
    if (job.user_id !== user(c)) throw new Forbidden("Only the job's author can move it between layers");
    if (layer === "mine") job.layer_id = `private-${user(c)}`;
    else if (job.layer_id) {
      job.layer_id = null;
      job.promoted_at = new Date().toISOString();
    }
    store().jobsChanged(sceneId);
    return c.json({ ok: true, layer_id: job.layer_id ?? null });
  });

  app.patch("/api/jobs/:id", async (c) => {
    const { sceneId, job } = found(c);
    const body = await jsonBody(c);
    const keys = Object.keys(body);
    if (keys.length !== 1 || !PATCH_KEYS.includes(keys[0])) throw new BadRequest(`send exactly one of ${PATCH_KEYS.join(", ")}`);
    const [key] = keys;
    const value = body[key];
    if (key === "title") {
      if (typeof value !== "string" || !value.trim()) throw new BadRequest("title must be a non-empty text");
      job.title = value.trim();
    } else {
      if (typeof value !== "boolean") throw new BadRequest(`${key} must be true or false`);
      if (key === "is_done") job.is_done = value;
      else job.is_archived = value;
    }
    job.updated_at = new Date().toISOString();
    store().jobsChanged(sceneId);
    return c.json(job);
  });

  app.delete("/api/jobs/:id", (c) => {
    const { sceneId, job } = found(c);
    const jobs = store().sceneJobs(sceneId);
    jobs.splice(jobs.indexOf(job), 1);
    store().jobsChanged(sceneId);
    return c.json({ ok: true });
  });
}
