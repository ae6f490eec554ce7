// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { createApp } from "./app.ts";

type Cell = { id: string; type: string; external_id: string; fields: Record<string, unknown> };
type Job = { id: string; status: string; origin: string; parent_job_id?: string; schedule?: unknown };

async function setup() {
  const { app, schedules } = createApp({ dev: false, test: true, distDir: "/nonexistent" });
  const raw = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const { token } = (await (await raw("/__test/token", { method: "POST", body: "{}" })).json()) as { token: string };
  const call = (url: string, method = "GET", body?: unknown) =>
    raw(url, { method, headers: { Authorization: `Bearer ${token}` }, body: body === undefined ? undefined : JSON.stringify(body) });
  const json = async (url: string, method = "GET", body?: unknown) => (await call(url, method, body)).json() as Promise<Record<string, unknown>>;
  const scene = async (id = "scn_website") => (await json(`/api/scenes/${id}/full`)) as unknown as { assets: Cell[]; jobs: Job[] };
  const create = (schedule: Record<string, unknown>, prompt = "Post the standup summary") =>
    json("/api/subscriptions", "POST", { graders: ["always"], scene_id: "scn_website", stream: "timer:0 9 * * *", run: { prompt, schedule }, enabled: true }) as Promise<{
      id: string;
      job_id: string;
      asset_id: string;
    }>;
  return { call, json, scene, create, schedules, raw };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("preview", () => {
  it("gives five runs at the same local time through a change to summer time", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-03-26T12:00:00Z"));
    const { json } = await setup();
    expect(await json("/api/schedule/preview", "POST", { cron: "TZ=Europe/Berlin 30 9 * * *" })).toEqual({
      runs: ["2026-03-27T08:30:00.000Z", "2026-03-28T08:30:00.000Z", "2026-03-29T07:30:00.000Z", "2026-03-30T07:30:00.000Z", "2026-03-31T07:30:00.000Z"],
      summary: "Every day at 09:30 (Europe/Berlin)",
    });
    const interval = await json("/api/schedule/preview", "POST", { interval_seconds: 2700 });
    expect(interval.runs).toHaveLength(5);
    expect((interval.runs as string[])[0]).toBe("2026-03-26T12:45:00.000Z");
    expect(interval.summary).toBe("Every 45 min");
  });

  it.each([
    ["an unknown zone", { cron: "TZ=Mars/Olympus 0 9 * * *" }, "Unknown time zone: Mars/Olympus"],
    ["a minute out of range", { cron: "61 9 * * *" }, "Invalid cron expression: Invalid value for minute: 61"],
    ["six fields", { cron: "0 0 9 * * *" }, "A cron expression has five fields: minute hour day month weekday"],
    ["both", { cron: "0 9 * * *", interval_seconds: 60 }, "send exactly one of cron and interval_seconds"],
    ["neither", {}, "send exactly one of cron and interval_seconds"],
    ["a too short interval", { interval_seconds: 5 }, "interval_seconds must be a whole number of at least 60"],
  ])("refuses %s with its reason", async (_name, body, error) => {
    const { call } = await setup();
    const answer = await call("/api/schedule/preview", "POST", body);
    expect(answer.status).toBe(400);
    expect(await answer.json()).toEqual({ error });
  });
});

describe("subscriptions", () => {
  it("shows a new schedule as a cell with every field the tile reads, and its job out of the lists", async () => {
    const { create, scene, json } = await setup();
    const made = await create({ cron: "TZ=Europe/Berlin 30 9 * * *", anchors: [{ asset_id: "ast_site_outline" }], run_as: "usr_dev" });
    const { assets, jobs } = await scene();
    const cell = assets.find((c) => c.id === made.asset_id)!;
    expect(made.asset_id).toBe(`ast_schedule_${made.job_id}`);
    expect(cell).toMatchObject({ type: "tovrel/schedule", external_id: made.id });
    expect(cell.fields).toMatchObject({
      enabled: true,
      prompt: "Post the standup summary",
      cron: "TZ=Europe/Berlin 30 9 * * *",
      anchors: [{ asset_id: "ast_site_outline" }],
      run_as: "usr_dev",
      schedule_summary: "Every day at 09:30 (Europe/Berlin)",
      next_run_at: expect.any(String) as string,
      current_status: "healthy",
      disabled_reason: null,
      stats: { total_runs: 0, fail_count: 0 },
      last_run_status: null,
      last_error: null,
    });
    expect(jobs.find((job) => job.id === made.job_id)?.schedule).toEqual({ cron: "TZ=Europe/Berlin 30 9 * * *" });
    expect(((await json("/api/jobs?scene_id=scn_website")).jobs as Job[]).some((job) => job.id === made.job_id)).toBe(false);
  });

  it("starts a due run with its parent job, ends it, and counts it", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    const { create, scene, json, schedules } = await setup();
    const made = await create({ interval_seconds: 3600 });
    schedules.tick(Date.now() + 3600_000);
    let runs = (await json(`/api/subscriptions/${made.id}/runs`)).jobs as Job[];
    expect(runs).toHaveLength(1);
    expect(runs[0]).toMatchObject({ status: "running", origin: "schedule", parent_job_id: made.job_id });
    schedules.tick(Date.now() + 3600_000);
    expect((await json(`/api/subscriptions/${made.id}/runs`)).jobs).toHaveLength(1);
    vi.advanceTimersByTime(3000);
    runs = (await json(`/api/subscriptions/${made.id}/runs`)).jobs as Job[];
    expect(runs[0].status).toBe("completed");
    const cell = (await scene()).assets.find((c) => c.id === made.asset_id)!;
    expect(cell.fields).toMatchObject({ stats: { total_runs: 1, fail_count: 0 }, last_run_status: "completed" });
    expect(Date.parse(cell.fields.next_run_at as string)).toBeGreaterThan(Date.now() + 3600_000);
  });

  it("fails the next run on request and shows why", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { create, scene, json, raw } = await setup();
    const made = await create({ cron: "0 9 * * *" });
    await raw("/__test/schedules", { method: "POST", body: JSON.stringify({ id: made.id, failNext: true, runNow: true }) });
    vi.advanceTimersByTime(3000);
    expect(((await json(`/api/subscriptions/${made.id}/runs`)).jobs as Job[])[0].status).toBe("failed");
    expect((await scene()).assets.find((c) => c.id === made.asset_id)!.fields).toMatchObject({
      current_status: "failing",
      last_run_status: "failed",
      last_error: expect.stringMatching(/^The agent could not reach/) as string,
      stats: { total_runs: 1, fail_count: 1 },
    });
  });

  it("a paused schedule is not run by the ticker; run now, edit and delete still work", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { create, scene, json, call, schedules } = await setup();
    const made = await create({ interval_seconds: 600 });
    await call(`/api/subscriptions/${made.id}`, "PATCH", { enabled: false });
    schedules.tick(Date.now() + 3600_000);
    expect((await json(`/api/subscriptions/${made.id}/runs`)).jobs).toHaveLength(0);
    expect((await scene()).assets.find((c) => c.id === made.asset_id)!.fields.enabled).toBe(false);
    await call(`/api/subscriptions/${made.id}/trigger`, "POST", {});
    expect((await json(`/api/subscriptions/${made.id}/runs`)).jobs).toHaveLength(1);
    await call(`/api/subscriptions/${made.id}`, "PATCH", { stream: "timer:0 8 * * 1", run: { prompt: "New text", schedule: { cron: "0 8 * * 1" } }, enabled: true });
    const fields = (await scene()).assets.find((c) => c.id === made.asset_id)!.fields;
    expect(fields).toMatchObject({ cron: "0 8 * * 1", prompt: "New text", enabled: true, schedule_summary: "Every Monday at 08:00" });
    expect(fields).not.toHaveProperty("interval_seconds");
    expect((await call(`/api/subscriptions/${made.id}`, "DELETE")).status).toBe(200);
    const after = await scene();
    expect(after.assets.some((c) => c.id === made.asset_id)).toBe(false);
    expect(after.jobs.some((job) => job.id === made.job_id)).toBe(false);
    expect((await call(`/api/subscriptions/${made.id}/runs`)).status).toBe(404);
  });

  it("refuses a subscription for a scene the user cannot see and a schedule that does not parse", async () => {
    const { call } = await setup();
    const body = (scene: string, cron: string) => ({ scene_id: scene, run: { prompt: "x", schedule: { cron } } });
    expect((await call("/api/subscriptions", "POST", body("scn_nope", "0 9 * * *"))).status).toBe(404);
    expect((await call("/api/subscriptions", "POST", body("scn_website", "0 25 * * *"))).status).toBe(400);
  });
});
