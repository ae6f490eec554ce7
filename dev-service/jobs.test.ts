// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

type Rows = { jobs: { id: string; origin: string; isDone: boolean; isArchived: boolean; layerId: string | null; userId: string }[]; hasMore: boolean };

async function setup(userId = "usr_dev") {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent" });
  const raw = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const { token } = (await (await raw("/__test/token", { method: "POST", body: JSON.stringify({ userId }) })).json()) as { token: string };
  const call = (url: string, method = "GET", body?: unknown) =>
    raw(url, { method, headers: { Authorization: `Bearer ${token}` }, body: body === undefined ? undefined : JSON.stringify(body) });
  const list = async (query: string) => (await (await call(`/api/jobs?scene_id=scn_ops&${query}`)).json()) as Rows;
  const full = async () => (await (await call("/api/scenes/scn_ops/full")).json()) as { jobs: { id: string }[]; jobCounts: Record<string, number> };
  return { call, list, full };
}

describe("job list", () => {
  it("pages the open tab fifty at a time without repeating a row", async () => {
    const { list } = await setup();
    const first = await list("filter=open&limit=50&offset=0");
    const second = await list("filter=open&limit=50&offset=50");
    expect(first.jobs).toHaveLength(50);
    expect(first.hasMore).toBe(true);
    expect(second.hasMore).toBe(false);
    const ids = [...first.jobs, ...second.jobs].map((row) => row.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).toContain("job_ops_wait_device");
    expect(ids).not.toContain("job_ops_done");
  });

  it.each([
    ["done", "filter=done", ["job_ops_done", "job_ops_failed"]],
    ["runs by origin", "origin=schedule", ["job_ops_report_run_1", "job_ops_report_run_2", "job_ops_report_run_3"]],
    ["sessions", "filter=sessions", ["job_ops_mcp", "job_ops_system"]],
    ["archived", "filter=archived", ["job_ops_archived"]],
  ])("%s", async (_name, query, ids) => {
    const { list } = await setup();
    expect((await list(query)).jobs.map((row) => row.id).sort()).toEqual(ids);
  });

  it("rows carry done, archived, layer and author, and keep others' private jobs out", async () => {
    const { list } = await setup();
    const open = (await list("filter=open&limit=200")).jobs;
    expect(open.find((row) => row.id === "job_ops_private")).toMatchObject({ layerId: "private-usr_dev", userId: "usr_dev", isDone: false, isArchived: false });
    expect(open.find((row) => row.id === "job_ops_ada")).toMatchObject({ userId: "usr_ada", layerId: null });
    expect(open.some((row) => row.id === "job_ops_ada_private")).toBe(false);
    expect((await list("filter=archived")).jobs[0]).toMatchObject({ isArchived: true });
  });

  it("refuses an unknown tab and paging that is not a whole number", async () => {
    const { call } = await setup();
    expect((await call("/api/jobs?scene_id=scn_ops&filter=later")).status).toBe(400);
    expect((await call("/api/jobs?scene_id=scn_ops&offset=-1")).status).toBe(400);
    expect((await call("/api/jobs")).status).toBe(400);
  });
});

describe("job changes", () => {
  it("marks done, reopens and archives, moving the job between tabs and counts", async () => {
    const { call, list, full } = await setup();
    const before = (await full()).jobCounts;
    expect((await call("/api/jobs/job_ops_01", "PATCH", { is_done: true })).status).toBe(200);
    expect((await list("filter=done")).jobs.map((row) => row.id)).toContain("job_ops_01");
    expect((await full()).jobCounts).toMatchObject({ open: before.open - 1, done: before.done + 1 });
    await call("/api/jobs/job_ops_done", "PATCH", { is_done: false });
    expect((await list("filter=open&limit=200")).jobs.map((row) => row.id)).toContain("job_ops_done");
    await call("/api/jobs/job_ops_02", "PATCH", { is_archived: true });
    expect((await list("filter=archived")).jobs.map((row) => row.id)).toContain("job_ops_02");
    expect((await full()).jobCounts.archived).toBe(before.archived + 1);
  });

  it.each([
    ["two keys", { title: "x", is_done: true }],
    ["no key", {}],
    ["another key", { status: "done" }],
    ["a title of blanks", { title: "  " }],
    ["done as text", { is_done: "yes" }],
  ])("a PATCH with %s is refused", async (_name, body) => {
    const { call } = await setup();
    expect((await call("/api/jobs/job_ops_01", "PATCH", body)).status).toBe(400);
  });

  it("renames and deletes", async () => {
    const { call, full } = await setup();
    expect(await (await call("/api/jobs/job_ops_03", "PATCH", { title: "Renamed" })).json()).toMatchObject({ title: "Renamed" });
    await call("/api/jobs/job_ops_03", "DELETE");
    expect((await full()).jobs.some((job) => job.id === "job_ops_03")).toBe(false);
    expect((await call("/api/jobs/job_ops_03", "DELETE")).status).toBe(404);
  });

  it("moves only the author's own job between layers", async () => {
    const { call, full } = await setup();
    const refused = await call("/api/jobs/job_ops_ada/layer", "POST", { layer: "mine" });
    expect(refused.status).toBe(403);
    expect(await refused.json()).toEqual({ error: "Only the job's author can move it between layers" });
    expect(await (await call("/api/jobs/job_ops_04/layer", "POST", { layer: "mine" })).json()).toMatchObject({ layer_id: "private-usr_dev" });
    await call("/api/jobs/job_ops_private/layer", "POST", { layer: null });
    const jobs = (await full()).jobs as { id: string; layer_id?: string | null; promoted_at?: string }[];
    expect(jobs.find((job) => job.id === "job_ops_private")).toMatchObject({ layer_id: null, promoted_at: expect.any(String) as string });
    expect((await call("/api/jobs/job_ops_04/layer", "POST", { layer: "team" })).status).toBe(400);
  });

  it("hides private jobs from everyone but their author, who count them only", async () => {
    const ada = await setup("usr_ada");
    const dev = await setup();
    expect((await ada.call("/api/jobs/job_ops_private/share")).status).toBe(404);
    expect((await dev.full()).jobCounts.privateHidden).toBe(1);
    expect((await dev.full()).jobs.some((job) => job.id === "job_ops_ada_private")).toBe(false);
    const share = (await (await dev.call("/api/jobs/job_ops_private/share")).json()) as { url: string };
    expect(share.url).toMatch(/^http:\/\/127\.0\.0\.1:8787\/share\/job\/\S+$/);
    expect(await (await dev.call("/api/jobs/job_ops_private/share")).json()).toEqual(share);
  });
});
