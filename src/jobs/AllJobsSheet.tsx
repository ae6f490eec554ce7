import { SheetCard } from "../ui/SheetCard";
import type { Cell, JobCounts } from "../lib/types";
import { JobCard } from "./JobCard";
import type { Job } from "./jobStatus";

export type JobFilter = "open" | "done" | "runs" | "sessions" | "archived";

export type AllJobsSheetProps = {
  open: boolean;
  sceneId: string;
  initialFilter?: JobFilter;
  counts?: JobCounts;
  seedJobs: Job[];
  assets: Cell[];
  onClose: () => void;
  onSelectJob: (id: string) => void;
};

const ITEM = { id: "all-jobs" };

export function AllJobsSheet({ open, seedJobs, assets, onClose, onSelectJob }: AllJobsSheetProps) {
  return (
    <SheetCard item={open ? ITEM : null} title="Jobs" onClose={onClose}>
      {() => (
        <div className="all-jobs-grid">
          {seedJobs.map((job) => (
            <JobCard key={job.id} job={job} assets={assets} onClick={() => onSelectJob(job.id)} />
          ))}
        </div>
      )}
    </SheetCard>
  );
}
