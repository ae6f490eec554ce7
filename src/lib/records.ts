import type { Cell, JobRow } from "./types";

/** A JSON object: not null, not an array. */
export function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function cellFields(cell: Pick<Cell, "fields">): Record<string, unknown> {
  const fields = cell.fields;
  if (fields == null || fields === "") return {};
  if (typeof fields === "string") {
    try {
      return JSON.parse(fields) as Record<string, unknown>;
    } catch {
      return {};
    }
  }
  return fields;
}

type JobLike = { status?: unknown; run_status?: unknown; blocked_on?: unknown };

export const jobIsRunning = (job: JobLike): boolean =>
  job.status === "running" || job.run_status === "running";

export const jobNeedsYou = (job: JobLike): boolean =>
  Boolean(job.blocked_on) || job.run_status === "awaiting_approval" || job.run_status === "pending";

export function jobTab(origin: string | null | undefined): "runs" | "activity" | "work" {
  if (origin === "schedule") return "runs";
  if (origin === "mcp" || origin === "system") return "activity";
  return "work";
}

export const cellAudience = (cell: Pick<Cell, "layer_slug">): "mine" | "shared" =>
  cell.layer_slug?.startsWith("private-") ? "mine" : "shared";

const DAILY_AT_NINE = "0 9 * * *";

export function intervalToCron(seconds: unknown): string {
  const value = Number(seconds);
  if (!Number.isFinite(value) || value <= 0) return DAILY_AT_NINE;
  const days = value / 86_400;
  if (Number.isInteger(days) && days <= 31) return `0 0 */${days} * *`;
  const hours = value / 3_600;
  if (Number.isInteger(hours) && hours <= 23) return `0 */${hours} * * *`;
  const minutes = value / 60;
  if (Number.isInteger(minutes) && minutes <= 59) return `*/${minutes} * * * *`;
  return DAILY_AT_NINE;
}

export type Schedule = {
  cron?: string | null;
  interval_seconds?: number | null;
  anchors?: unknown[] | null;
  run_as?: string | null;
  enabled?: boolean;
};

export type SubscriptionBody = {
  stream: string;
  run: { prompt: string; schedule?: Record<string, unknown> };
  enabled: boolean;
};

export function scheduleToSubscription(prompt: string, schedule: Schedule): SubscriptionBody {
  const cron =
    schedule.cron !== undefined && schedule.cron !== null
      ? schedule.cron
      : intervalToCron(schedule.interval_seconds);
  const spec: Record<string, unknown> = {};
  if (typeof schedule.cron === "string" && schedule.cron.trim() !== "") spec.cron = schedule.cron.trim();
  if (typeof schedule.interval_seconds === "number") spec.interval_seconds = schedule.interval_seconds;
  if (Array.isArray(schedule.anchors) && schedule.anchors.length > 0) spec.anchors = schedule.anchors;
  if (schedule.run_as) spec.run_as = schedule.run_as;
  return {
    stream: `timer:${cron}`,
    run: Object.keys(spec).length > 0 ? { prompt, schedule: spec } : { prompt },
    enabled: schedule.enabled !== false,
  };
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const nonZero = (value: unknown): number | undefined =>
  typeof value === "number" && value !== 0 ? value : undefined;

/** The client's row for one camel-case item of the job list. */
export function toJobRow(item: Record<string, unknown>): JobRow {
  const row: JobRow = {
    id: String(item.id),
    title: text(item.title) ?? null,
    status: text(item.status) ?? "completed",
    run_status: text(item.runStatus) ?? null,
    origin: text(item.origin) ?? "human",
    created_at: text(item.createdAt) ?? "",
    message_count: nonZero(item.callCount) ?? nonZero(item.messageCount) ?? 0,
    agent_name: text(item.agentName) ?? null,
    agent_icon: text(item.agentIcon) ?? null,
    agent_color: text(item.agentColor) ?? null,
    user_name: text(item.userName) ?? null,
    user_username: text(item.userUsername) ?? null,
    user_avatar_url: text(item.userAvatarUrl) ?? null,
    parent_job_id: text(item.parentJobId) ?? null,
  };
  const updated = text(item.updatedAt);
  if (updated !== undefined) row.updated_at = updated;
  if (Array.isArray(item.assetIds)) row.asset_ids = item.assetIds;
  // The job menu on a listed card needs these to offer Reopen, Unarchive and the right layer move.
  if (typeof item.isDone === "boolean") row.is_done = item.isDone;
  if (typeof item.isArchived === "boolean") row.is_archived = item.isArchived;
  const layer = text(item.layerId);
  if (layer !== undefined) row.layer_id = layer;
  const author = text(item.userId);
  if (author !== undefined) row.user_id = author;
  return row;
}
