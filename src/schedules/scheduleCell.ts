import { cellFields, isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";

export const DEFAULT_TINT = "#8B5CF6";
export const DEFAULT_ICON = "clock.arrow.2.circlepath";
const MUTED = "var(--text-muted, #8b949e)";
const STATUS_COLORS: Record<string, string> = { healthy: "#10B981", failing: "#EF4444", degraded: "#F59E0B" };

export type ScheduleCellView = {
  paused: boolean;
  tint: string;
  icon: string;
  summary: string;
  nextRunAt: number | null;
  dotColor: string;
  totalRuns: number;
  failCount: number;
  lastError: string | null;
};

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** What a schedule cell's tile and runs sheet show, read from its fields. */
export function scheduleCellView(cell: Pick<Cell, "fields" | "color" | "icon">): ScheduleCellView {
  const fields = cellFields(cell);
  const paused = fields.enabled === false;
  const color = typeof cell.color === "string" ? cell.color.replace(/^#/, "") : "";
  // A colour that is not hex would make the style invalid; such a tile keeps the default.
  const tint = /^[0-9a-fA-F]{3,8}$/.test(color) ? `#${color}` : DEFAULT_TINT;
  const next = typeof fields.next_run_at === "string" ? Date.parse(fields.next_run_at) : NaN;
  const stats = isPlainRecord(fields.stats) ? fields.stats : {};
  const status = typeof fields.current_status === "string" ? fields.current_status : "unknown";
  const dotColor = paused && !fields.disabled_reason ? MUTED : Object.hasOwn(STATUS_COLORS, status) ? STATUS_COLORS[status] : MUTED;
  const failed = fields.last_run_status === "failed" && !paused;
  return {
    paused,
    tint,
    icon: cell.icon || DEFAULT_ICON,
    summary: typeof fields.schedule_summary === "string" && fields.schedule_summary ? fields.schedule_summary : "Scheduled",
    nextRunAt: paused || Number.isNaN(next) ? null : next,
    dotColor,
    totalRuns: count(stats.total_runs),
    failCount: count(stats.fail_count),
    lastError: failed ? (typeof fields.last_error === "string" && fields.last_error ? fields.last_error : "Last run failed") : null,
  };
}
