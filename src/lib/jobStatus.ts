import { jobIsRunning, jobNeedsYou } from "./records";

export { jobIsRunning, jobIsRunning as isJobRunning, jobNeedsYou, jobTab } from "./records";

/** A job as a scene's payload carries it; every key may be missing. */
export type Job = {
  id: string;
  title?: string | null;
  prompt?: string | null;
  status?: string | null;
  run_status?: string | null;
  blocked_on?: string | null;
  origin?: string | null;
  schedule?: unknown;
  agent_id?: string | null;
  agent_name?: string | null;
  agent_icon?: string | null;
  agent_color?: string | null;
  user_id?: string | null;
  user_name?: string | null;
  user_username?: string | null;
  user_avatar_url?: string | null;
  asset_ids?: unknown[];
  affected_asset_ids?: unknown[] | null;
  last_message?: string | null;
  message_count?: number | null;
  created_at?: string | null;
  updated_at?: string | null;
  is_done?: boolean | null;
  is_archived?: boolean | null;
  layer_id?: string | null;
  promoted_at?: string | null;
  parent_job_id?: string | null;
  [key: string]: unknown;
};

/** A job the user asked for that the service has not made yet. */
export type PendingJob = {
  message: string;
  file_urls: string[];
  agent_id?: string;
  is_private?: boolean;
  assets?: string[];
  anchors?: { asset_id: string; anchor?: string | null; name?: string; title?: string }[];
  from_search?: boolean;
};

type StatusLike = { status?: unknown; run_status?: unknown; blocked_on?: unknown };

const DONE_STATUSES: ReadonlySet<unknown> = new Set(["completed", "failed", "cancelled", "done", "succeeded"]);

/** Open until the job's status is one of the done set; an idle job waiting for a follow-up is open. */
export const jobIsOpen = (job: StatusLike): boolean => !DONE_STATUSES.has(job.status);
export { jobIsOpen as isOpenJob };

export type BadgeKind = "needs" | "run" | "fail" | "done";

const NEEDS_LABELS: Record<string, string> = {
  approval: "Needs you · approve",
  question: "Needs you · answer",
  sign_in: "Needs you · sign in",
  send: "Needs you · send",
  device: "Needs your device",
};

/** The job's status kind and label; waiting on a person outranks running, which outranks failing. */
export function jobBadge(job: StatusLike): { kind: BadgeKind; label: string } {
  if (jobNeedsYou(job)) {
    const reason = typeof job.blocked_on === "string" ? job.blocked_on : "";
    return { kind: "needs", label: Object.hasOwn(NEEDS_LABELS, reason) ? NEEDS_LABELS[reason] : NEEDS_LABELS.approval };
  }
  if (jobIsRunning(job)) return { kind: "run", label: "Running" };
  if (job.status === "failed") return { kind: "fail", label: "Failed" };
  if (job.status === "cancelled") return { kind: "fail", label: "Cancelled" };
  return { kind: "done", label: "Done" };
}

function parseTime(value: unknown): number | null {
  if (typeof value !== "string" || value === "") return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

/** The age on job cards: 42s, 5m, 3h, 6d, then a short local date. */
export function jobAge(timestamp: unknown, now: number = Date.now()): string {
  const then = parseTime(timestamp);
  if (then === null) return "";
  const seconds = Math.floor((now - then) / 1000);
  if (seconds < 60) return `${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  const date = new Date(then);
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return date.toLocaleDateString(undefined, sameYear ? { month: "short", day: "numeric" } : { month: "short", day: "numeric", year: "numeric" });
}
export { jobAge as relativeAge };

/** The age on session rows, rounded to the nearest unit and never negative. */
export function sessionAge(timestamp: unknown, now: number = Date.now()): string {
  const then = parseTime(timestamp);
  if (then === null) return "";
  const minutes = Math.max(0, Math.round((now - then) / 60_000));
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h`;
  return `${Math.round(hours / 24)}d`;
}
