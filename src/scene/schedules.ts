import { cellFields } from "../lib/records";
import type { Cell } from "../lib/types";
import type { EditingSchedule } from "../composer/Composer";
import type { SceneJob } from "./sceneModel";

export const PULSE_MS = 2_500;

/** The schedule cell as the composer edits it; none without its subscription id. */
export function scheduleBeingEdited(cell: Cell): EditingSchedule | null {
  if (!cell.external_id) return null;
  const fields = cellFields(cell);
  const schedule: EditingSchedule["schedule"] = { enabled: fields.enabled !== false };
  if (fields.cron !== undefined) schedule.cron = fields.cron as string | null;
  if (fields.interval_seconds !== undefined) schedule.interval_seconds = fields.interval_seconds as number | null;
  if (Array.isArray(fields.anchors)) schedule.anchors = fields.anchors;
  if (typeof fields.run_as === "string") schedule.run_as = fields.run_as;
  return { jobId: cell.external_id, title: cell.name, prompt: typeof fields.prompt === "string" ? fields.prompt : "", schedule };
}

export const deleteScheduleQuestion = (name: string): string => `Delete "${name}"? This stops all future runs.`;

/**
 * The schedule cells to pulse for runs that appeared since the last job list, and the ids now
 * seen. The first list (nothing seen yet) only records what is there.
 */
export function newRunPulses(seen: ReadonlySet<string> | null, jobs: readonly SceneJob[]): { pulse: string[]; seen: Set<string> } {
  const now = new Set(jobs.map((job) => job.id));
  if (seen === null) return { pulse: [], seen: now };
  const pulse = jobs.filter((job) => !seen.has(job.id) && job.parent_job_id).map((job) => `ast_schedule_${job.parent_job_id}`);
  return { pulse: [...new Set(pulse)], seen: now };
}
