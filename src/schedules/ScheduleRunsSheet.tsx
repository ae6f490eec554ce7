import { SheetCard } from "../ui/SheetCard";
import type { Cell } from "../lib/types";
import type { Job } from "../jobs/jobStatus";

export type ScheduleRunsSheetProps = {
  asset: Cell | null;
  jobs: Job[];
  onClose: () => void;
  onSelectJob: (jobId: string) => void;
  onTogglePause: () => void;
  onTrigger: () => void;
};

export function ScheduleRunsSheet({ asset, onClose, onTrigger }: ScheduleRunsSheetProps) {
  return (
    <SheetCard
      item={asset}
      title={(cell) => cell.name}
      size="list"
      onClose={onClose}
      actions={() => (
        <button type="button" onClick={onTrigger}>
          Run Now
        </button>
      )}
    >
      {() => <p>No runs yet</p>}
    </SheetCard>
  );
}
