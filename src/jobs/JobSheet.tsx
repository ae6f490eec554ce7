import { useEscapeLayer } from "../ui/escapeLayers";
import type { Anchor } from "../cells/anchors";
import type { Job, PendingJob } from "./jobStatus";

export type JobSheetProps = {
  jobId: string | null;
  job: Job | null;
  sceneJobs: Job[];
  sceneName: string;
  allJobsCount: number;
  pendingNewJob: PendingJob | null;
  sceneId: string;
  orgId: string | null | undefined;
  focusSelection: Anchor[];
  title: string;
  hiddenBehindHistory: boolean;
  onShowHistory: () => void;
  onClose: () => void;
  onNewJob: () => void;
  onSent: () => void;
  onJobCreated: (jobId: string) => void;
  onOpenJob: (jobId: string) => void;
  onShowAllJobs: () => void;
  onLayerMoved: () => void;
  onJobChanged: () => void;
};

// Stand-in until the job sheet is built: the right column with the job's title or the pending
// message, and the header's actions.
export function JobSheet({ jobId, pendingNewJob, title, hiddenBehindHistory, onClose, onNewJob, onShowHistory, onShowAllJobs }: JobSheetProps) {
  const open = !!jobId || !!pendingNewJob;
  useEscapeLayer(open && !hiddenBehindHistory, onClose);
  if (!open) return null;
  return (
    <aside className="job-sheet" aria-label="Job" hidden={hiddenBehindHistory}>
      <header>
        <h2>{jobId ? title || "Job" : "New job"}</h2>
        <button type="button" onClick={onNewJob}>
          New job
        </button>
        <button type="button" onClick={onShowHistory}>
          History
        </button>
        <button type="button" onClick={onShowAllJobs}>
          All jobs
        </button>
        <button type="button" aria-label="Close job" onClick={onClose}>
          ×
        </button>
      </header>
      {!jobId && pendingNewJob?.message ? <p className="job-sheet-pending">{pendingNewJob.message}</p> : null}
    </aside>
  );
}
