// The schedules area: subscriptions that run a prompt as a job on a timer, shown in their scene as
// a schedule cell, the preview of a schedule's next runs, and a one-second ticker that starts the
// runs that are due. Cron expressions are read by croner, honouring a leading "TZ=<zone> ".
import { Cron } from "croner";
import type { Context, Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Job, Json } from "./records.ts";
import { BadRequest, isObject, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export type Timing = { cron: string; interval_seconds?: undefined } | { interval_seconds: number; cron?: undefined };

interface Subscription {
  id: string;
  sceneId: string;
  // The schedule's own job; its runs point back to it with `parent_job_id`.
  jobId: string;
  cellId: string;
  ownerId: string;
  name: string;
  prompt: string;
  timing: Timing;
  anchors?: unknown[];
  run_as?: string;
  enabled: boolean;
  nextRunAt: number | null;
  totalRuns: number;
  failCount: number;
  lastRunStatus: string | null;
  lastError: string | null;
  failNext: boolean;
}

// Long enough for a person (and a flow) to see the run going.
const RUN_MS = 3000;
const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

function splitZone(cron: string): { zone?: string; expression: string } {
  const match = /^\s*TZ=(\S+)\s+(\S[\s\S]*)$/.exec(cron);
  return match ? { zone: match[1], expression: match[2].trim() } : { expression: cron.trim() };
}

/** The croner schedule of an expression, or a 400 that says what is wrong with it. */
function cronOf(cron: string): Cron {
  const { zone, expression } = splitZone(cron);
  if (zone) {
    try {
      new Intl.DateTimeFormat("en-US", { timeZone: zone });
    } catch {
      throw new BadRequest(`Unknown time zone: ${zone}`);
    }
  }
  if (expression.split(/\s+/).length !== 5) throw new BadRequest("A cron expression has five fields: minute hour day month weekday");
  try {
    return new Cron(expression, { paused: true, timezone: zone });
  } catch (error) {
    throw new BadRequest(`Invalid cron expression: ${(error as Error).message.replace(/^CronPattern: /, "")}`);
  }
}

/** Reads the timing of a preview or a subscription's schedule: exactly one of `cron` and `interval_seconds`. */
export function readTiming(value: Json): Timing {
  const hasCron = typeof value.cron === "string" && value.cron.trim() !== "";
  const hasInterval = value.interval_seconds !== undefined && value.interval_seconds !== null;
  if (hasCron === hasInterval) throw new BadRequest("send exactly one of cron and interval_seconds");
  if (hasCron) {
    cronOf(value.cron as string);
    return { cron: value.cron as string };
  }
  const seconds = value.interval_seconds;
  if (typeof seconds !== "number" || !Number.isInteger(seconds) || seconds < 60) throw new BadRequest("interval_seconds must be a whole number of at least 60");
  return { interval_seconds: seconds };
}

/** The next `count` run times after `from`. */
export function nextRuns(timing: Timing, from: number, count: number): Date[] {
  if (timing.interval_seconds !== undefined) return Array.from({ length: count }, (_, i) => new Date(from + (i + 1) * timing.interval_seconds * 1000));
  return cronOf(timing.cron).nextRuns(count, new Date(from));
}

const two = (n: string) => n.padStart(2, "0");

/** The service's own wording of a schedule, as the tiles show it. */
export function summaryOf(timing: Timing): string {
  if (timing.interval_seconds !== undefined) {
    const minutes = Math.round(timing.interval_seconds / 60);
    return minutes % 60 === 0 ? `Every ${minutes / 60} h` : `Every ${minutes} min`;
  }
  const { zone, expression } = splitZone(timing.cron);
  const [m, h, dom, month, dow] = expression.split(/\s+/);
  const whole = (field: string) => /^\d+$/.test(field);
  let text = `Cron ${expression}`;
  if (whole(m) && whole(h) && month === "*") {
    const at = `${two(h)}:${two(m)}`;
    if (dom === "*" && dow === "*") text = `Every day at ${at}`;
    else if (dom === "*" && whole(dow) && WEEKDAYS[Number(dow)]) text = `Every ${WEEKDAYS[Number(dow)]} at ${at}`;
    else if (dom === "*" && dow === "1-5") text = `Weekdays at ${at}`;
    else if (whole(dom) && dow === "*") text = `Monthly on day ${dom} at ${at}`;
  }
  return zone ? `${text} (${zone})` : text;
}

export class ScheduleArea {
  private subs = new Map<string, Subscription>();
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly finishing = new Set<ReturnType<typeof setTimeout>>();

  constructor(private readonly store: () => Store) {
    this.seed();
  }

  /** Back to the seed: the demo's weekly digest. */
  reset(): void {
    for (const timer of this.finishing) clearTimeout(timer);
    this.finishing.clear();
    this.subs.clear();
    this.seed();
  }

  private seed(): void {
    const seeded = (sub: Omit<Subscription, "nextRunAt" | "failNext" | "ownerId" | "lastError">) => {
      // The seeded cell carries its own next run and error; the ticker follows them.
      const fields = this.store().findCell("usr_dev", sub.cellId)?.fields ?? {};
      const next = typeof fields.next_run_at === "string" ? Date.parse(fields.next_run_at) : null;
      const lastError = typeof fields.last_error === "string" ? fields.last_error : null;
      this.subs.set(sub.id, { ...sub, ownerId: "usr_dev", nextRunAt: next, lastError, failNext: false });
    };
    seeded({
      id: "sub_digest",
      sceneId: "scn_launch",
      jobId: "job_digest",
      cellId: "ast_digest",
      name: "Weekly digest",
      prompt: "Write the weekly digest of what changed in the launch.",
      timing: { cron: "TZ=UTC 0 9 * * 1" },
      enabled: true,
      totalRuns: 4,
      failCount: 0,
      lastRunStatus: "completed",
    });
    seeded({
      id: "sub_ops_report",
      sceneId: "scn_ops",
      jobId: "job_ops_report",
      cellId: "ast_schedule_job_ops_report",
      name: "Queue report",
      prompt: "Report the queue's length and the slowest job.",
      timing: { cron: "TZ=UTC 0 7 * * *" },
      enabled: true,
      totalRuns: 3,
      failCount: 1,
      lastRunStatus: "failed",
    });
  }

  start(): void {
    this.timer ??= setInterval(() => this.tick(Date.now()), 1000);
    this.timer.unref?.();
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    for (const timer of this.finishing) clearTimeout(timer);
    this.finishing.clear();
  }

  /** Starts every run that is due at `now`. */
  tick(now: number): void {
    for (const sub of this.subs.values()) {
      if (!sub.enabled || sub.nextRunAt === null || sub.nextRunAt > now) continue;
      sub.nextRunAt = nextRuns(sub.timing, now, 1)[0]?.getTime() ?? null;
      this.startRun(sub, now);
    }
  }

  private sub(userId: string, id: string): Subscription {
    const sub = this.subs.get(id);
    if (!sub || !this.store().canSee(userId, sub.sceneId)) throw new NotFound("subscription not found");
    return sub;
  }

  create(userId: string, body: Json): Json {
    const sceneId = typeof body.scene_id === "string" ? body.scene_id : "";
    if (!sceneId) throw new BadRequest("scene_id is required");
    this.store().checkVisible(userId, sceneId);
    const { prompt, timing, anchors, run_as } = readSubscriptionBody(body);
    const now = Date.now();
    const jobId = newId("job_");
    const sub: Subscription = {
      id: newId("sub_"),
      sceneId,
      jobId,
      cellId: `ast_schedule_${jobId}`,
      ownerId: userId,
      name: prompt.split("\n")[0].slice(0, 60) || "Schedule",
      prompt,
      timing,
      anchors,
      run_as,
      enabled: body.enabled !== false,
      nextRunAt: nextRuns(timing, now, 1)[0]?.getTime() ?? null,
      totalRuns: 0,
      failCount: 0,
      lastRunStatus: null,
      lastError: null,
      failNext: false,
    };
    this.subs.set(sub.id, sub);
    const stamp = new Date(now).toISOString();
    this.store()
      .sceneJobs(sceneId)
      .push({
        id: jobId,
        title: sub.name,
        prompt,
        status: "pending",
        run_status: null,
        origin: "human",
        created_at: stamp,
        updated_at: stamp,
        user_id: userId,
        agent_name: "Tovrel",
        blocked_on: null,
        schedule: { ...timing },
      });
    this.store().jobsChanged(sceneId);
    this.store().change(sceneId, {
      upsert: [
        {
          id: sub.cellId,
          type: "tovrel/schedule",
          name: sub.name,
          icon: "clock.arrow.2.circlepath",
          color: "8B5CF6",
          external_id: sub.id,
          view_config: { widget_size: 4, widget_rows: 1 },
          fields: this.fieldsOf(sub),
        },
      ],
    });
    return { id: sub.id, job_id: jobId, asset_id: sub.cellId };
  }

  update(userId: string, id: string, body: Json): Json {
    const sub = this.sub(userId, id);
    const onlyEnabled = Object.keys(body).length === 1 && typeof body.enabled === "boolean";
    if (!onlyEnabled) {
      const read = readSubscriptionBody(body);
      Object.assign(sub, read);
      sub.nextRunAt = nextRuns(sub.timing, Date.now(), 1)[0]?.getTime() ?? null;
    }
    if (typeof body.enabled === "boolean") sub.enabled = body.enabled;
    this.showCell(sub);
    return { ok: true };
  }

  trigger(userId: string, id: string): Json {
    const sub = this.sub(userId, id);
    return { job_id: this.startRun(sub, Date.now()) };
  }

  remove(userId: string, id: string): void {
    const sub = this.sub(userId, id);
    this.subs.delete(id);
    const jobs = this.store().sceneJobs(sub.sceneId);
    const index = jobs.findIndex((job) => job.id === sub.jobId);
    if (index >= 0) jobs.splice(index, 1);
    this.store().jobsChanged(sub.sceneId);
    this.store().change(sub.sceneId, { remove: [sub.cellId] });
  }

  runs(userId: string, id: string): Job[] {
    const sub = this.sub(userId, id);
    return this.store()
      .sceneJobs(sub.sceneId)
      .filter((job) => job.parent_job_id === sub.jobId)
      .sort((a, b) => b.created_at.localeCompare(a.created_at))
      .map((job) => structuredClone(job));
  }

  /** Test control: move the next run, start one now, or make the next run fail. */
  control(body: Json): Json {
    const sub = typeof body.id === "string" ? this.subs.get(body.id) : undefined;
    if (!sub) throw new NotFound("subscription not found");
    if (body.failNext === true) sub.failNext = true;
    if (typeof body.nextInSeconds === "number") {
      sub.nextRunAt = Date.now() + body.nextInSeconds * 1000;
      this.showCell(sub);
    }
    const started = body.runNow === true ? this.startRun(sub, Date.now()) : null;
    return { ok: true, job_id: started, next_run_at: sub.nextRunAt === null ? null : new Date(sub.nextRunAt).toISOString() };
  }

  private startRun(sub: Subscription, now: number): string {
    const stamp = new Date(now).toISOString();
    const run: Job = {
      id: newId("job_"),
      title: sub.name,
      prompt: sub.prompt,
      status: "running",
      run_status: "running",
      origin: "schedule",
      created_at: stamp,
      updated_at: stamp,
      user_id: sub.ownerId,
      agent_name: "Tovrel",
      blocked_on: null,
      schedule: null,
      parent_job_id: sub.jobId,
    };
    const fails = sub.failNext;
    sub.failNext = false;
    sub.totalRuns += 1;
    this.store().sceneJobs(sub.sceneId).push(run);
    this.store().jobsChanged(sub.sceneId);
    this.showCell(sub);
    const timer = setTimeout(() => {
      this.finishing.delete(timer);
      this.finishRun(sub, run, fails);
    }, RUN_MS);
    timer.unref?.();
    this.finishing.add(timer);
    return run.id;
  }

  private finishRun(sub: Subscription, run: Job, fails: boolean): void {
    run.status = fails ? "failed" : "completed";
    run.run_status = run.status;
    run.updated_at = new Date().toISOString();
    run.last_message = fails ? null : "Done.";
    sub.lastRunStatus = run.status;
    sub.lastError = fails ? "The agent could not reach the mail service.\nIt will try again at the next run." : null;
    if (fails) sub.failCount += 1;
    if (!this.subs.has(sub.id)) return;
    this.store().jobsChanged(sub.sceneId);
    this.showCell(sub);
  }

  private fieldsOf(sub: Subscription): Json {
    const fields: Json = {
      enabled: sub.enabled,
      prompt: sub.prompt,
      schedule_summary: summaryOf(sub.timing),
      next_run_at: sub.nextRunAt === null ? null : new Date(sub.nextRunAt).toISOString(),
      current_status: sub.lastRunStatus === "failed" ? "failing" : "healthy",
      disabled_reason: null,
      stats: { total_runs: sub.totalRuns, fail_count: sub.failCount },
      last_run_status: sub.lastRunStatus,
      last_error: sub.lastError,
    };
    if (sub.timing.cron !== undefined) fields.cron = sub.timing.cron;
    else fields.interval_seconds = sub.timing.interval_seconds;
    if (sub.anchors) fields.anchors = sub.anchors;
    if (sub.run_as) fields.run_as = sub.run_as;
    return fields;
  }

  private showCell(sub: Subscription): void {
    const cell = this.store().findCell(sub.ownerId, sub.cellId);
    if (!cell) return;
    // Keys the cell had before (and this area does not write) stay.
    const fields = { ...cell.fields, ...this.fieldsOf(sub) };
    if (sub.timing.cron !== undefined) delete fields.interval_seconds;
    else delete fields.cron;
    this.store().change(sub.sceneId, { upsert: [{ id: sub.cellId, fields }] });
  }
}

/** The parts of a subscription body this service keeps: the prompt and the schedule of `run`. */
function readSubscriptionBody(body: Json): { prompt: string; timing: Timing; anchors?: unknown[]; run_as?: string } {
  const run = isObject(body.run) ? body.run : null;
  if (!run || typeof run.prompt !== "string") throw new BadRequest("run.prompt is required");
  const schedule = isObject(run.schedule) ? run.schedule : {};
  const fromStream = typeof body.stream === "string" && body.stream.startsWith("timer:") ? body.stream.slice(6) : "";
  const timing = readTiming(schedule.cron !== undefined || schedule.interval_seconds !== undefined ? schedule : { cron: fromStream });
  const read: { prompt: string; timing: Timing; anchors?: unknown[]; run_as?: string } = { prompt: run.prompt, timing };
  if (Array.isArray(schedule.anchors)) read.anchors = schedule.anchors;
  if (typeof schedule.run_as === "string") read.run_as = schedule.run_as;
  return read;
}

export function mountSchedules(app: Hono<Env>, area: ScheduleArea): void {
  const user = (c: Context<Env>) => c.get("userId");
  const id = (c: Context<Env>) => c.req.param("id") ?? "";

  app.post("/api/schedule/preview", async (c) => {
    const timing = readTiming(await jsonBody(c));
    return c.json({ runs: nextRuns(timing, Date.now(), 5).map((d) => d.toISOString()), summary: summaryOf(timing) });
  });
  app.post("/api/subscriptions", async (c) => c.json(area.create(user(c), await jsonBody(c))));
  app.patch("/api/subscriptions/:id", async (c) => c.json(area.update(user(c), id(c), await jsonBody(c))));
  app.post("/api/subscriptions/:id/trigger", (c) => c.json(area.trigger(user(c), id(c))));
  app.delete("/api/subscriptions/:id", (c) => {
    area.remove(user(c), id(c));
    return c.json({ ok: true });
  });
  app.get("/api/subscriptions/:id/runs", (c) => c.json({ jobs: area.runs(user(c), id(c)) }));
}
