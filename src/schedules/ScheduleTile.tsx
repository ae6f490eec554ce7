import { cellFields } from "../lib/records";
import type { Cell } from "../lib/types";

export type ScheduleTileProps = {
  asset: Cell;
  onEdit: () => void;
  onViewRuns: () => void;
  onTogglePause: () => void;
  onTrigger: () => void;
  onDelete: () => void;
  pulsing?: boolean;
};

export function ScheduleTile({ asset, onEdit, onViewRuns, onTogglePause, onTrigger, onDelete, pulsing }: ScheduleTileProps) {
  const fields = cellFields(asset);
  const paused = fields.enabled === false;
  return (
    <div className={`schedule-tile${paused ? " paused" : ""}${pulsing ? " pulse" : ""}`}>
      <button type="button" title="Edit schedule" onClick={onEdit}>
        {asset.name} · {typeof fields.schedule_summary === "string" ? fields.schedule_summary : "Scheduled"}
      </button>
      <button type="button" onClick={onViewRuns}>View Runs</button>
      <button type="button" onClick={onTrigger}>Run Now</button>
      <button type="button" onClick={onTogglePause}>{paused ? "Resume" : "Pause"}</button>
      <button type="button" onClick={onDelete}>Delete</button>
    </div>
  );
}

export { ScheduleTile as ScheduleCard };
