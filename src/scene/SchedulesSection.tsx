import { ScheduleCard } from "../schedules/ScheduleTile";
import type { Cell } from "../lib/types";
import { CountedSection } from "./CountedSection";

export function SchedulesSection({
  schedules,
  pulsing,
  onEdit,
  onViewRuns,
  onTogglePause,
  onTrigger,
  onDelete,
}: {
  schedules: Cell[];
  pulsing: ReadonlySet<string>;
  onEdit: (cell: Cell) => void;
  onViewRuns: (cell: Cell) => void;
  onTogglePause: (cell: Cell) => void;
  onTrigger: (cell: Cell) => void;
  onDelete: (cell: Cell) => void;
}) {
  if (schedules.length === 0) return null;
  return (
    <CountedSection label="Schedules" count={schedules.length}>
      <div className="schedule-section">
        {schedules.map((cell) => (
          <ScheduleCard
            key={cell.id}
            asset={cell}
            pulsing={pulsing.has(cell.id)}
            onEdit={() => onEdit(cell)}
            onViewRuns={() => onViewRuns(cell)}
            onTogglePause={() => onTogglePause(cell)}
            onTrigger={() => onTrigger(cell)}
            onDelete={() => onDelete(cell)}
          />
        ))}
      </div>
    </CountedSection>
  );
}
