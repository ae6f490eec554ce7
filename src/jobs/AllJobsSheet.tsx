import { useEffect, useState } from "react";
import { Icon } from "../icons/Icon";
import type { Cell, JobCounts } from "../lib/types";
import { SheetCard } from "../ui/SheetCard";
import { JobCard } from "./JobCard";
import { JobContextMenu } from "./JobContextMenu";
import { sessionAge, type Job } from "../lib/jobStatus";
import { useJobList, type JobFilter, type ListedJob } from "./useJobList";

export type { JobFilter } from "./useJobList";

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

const TABS: { key: JobFilter; label: string; count: keyof JobCounts }[] = [
  { key: "open", label: "Open", count: "open" },
  { key: "done", label: "Done", count: "done" },
  { key: "runs", label: "Runs", count: "runs" },
  { key: "sessions", label: "Sessions", count: "activity" },
  { key: "archived", label: "Archived", count: "archived" },
];

const ITEM = { id: "all-jobs" };

function emptyText(filter: JobFilter): string {
  if (filter === "sessions") return "No sessions in this scene yet.";
  if (filter === "runs") return "No scheduled runs in this scene yet.";
  return `No ${filter} jobs in this scene yet.`;
}

export function AllJobsSheet({ open, sceneId, initialFilter = "open", counts, seedJobs, assets, onClose, onSelectJob }: AllJobsSheetProps) {
  const [filter, setFilter] = useState<JobFilter>(initialFilter);
  useEffect(() => {
    if (open) setFilter(initialFilter);
  }, [open, initialFilter]);
  const { jobs, hasMore, loading, error, loadMore, refresh } = useJobList(sceneId, filter, open, seedJobs);

  const body = () => {
    if (error) return <p className="all-jobs-error">Couldn’t load jobs — {error}</p>;
    if (jobs.length === 0) return <p className="all-jobs-empty">{loading ? "Loading…" : emptyText(filter)}</p>;
    if (filter === "sessions")
      return (
        <div className="all-jobs-sessions">
          {jobs.map((job) => (
            <SessionRow key={job.id} job={job} onClick={() => onSelectJob(job.id)} />
          ))}
        </div>
      );
    return (
      <div className="all-jobs-grid">
        {jobs.map((job) => (
          <JobCard
            key={job.id}
            job={job}
            assets={assets}
            onClick={() => onSelectJob(job.id)}
            menu={
              <JobContextMenu
                jobId={job.id}
                layerId={job.layer_id}
                authorId={job.user_id}
                // A row without the flags is in the state its tab implies.
                isDone={typeof job.is_done === "boolean" ? job.is_done : filter === "done"}
                isArchived={typeof job.is_archived === "boolean" ? job.is_archived : filter === "archived"}
                onLayerMoved={refresh}
                onChanged={refresh}
              />
            }
          />
        ))}
      </div>
    );
  };

  return (
    <SheetCard
      item={open ? ITEM : null}
      title="Jobs"
      icon={
        <span style={{ color: "#a78bfa" }}>
          <Icon name="bubble.left" size={16} />
        </span>
      }
      className="all-jobs-sheet"
      onClose={onClose}
    >
      {() => (
        <>
          <div className="all-jobs-tabs" role="tablist" aria-label="Job lists">
            {TABS.map((tab) => {
              const count = counts?.[tab.count];
              return (
                <button
                  key={tab.key}
                  type="button"
                  role="tab"
                  aria-selected={tab.key === filter}
                  className={`all-jobs-tab${tab.key === filter ? " active" : ""}`}
                  onClick={() => setFilter(tab.key)}
                >
                  {tab.label}
                  {typeof count === "number" ? <span className="all-jobs-count">{count}</span> : null}
                </button>
              );
            })}
          </div>
          {body()}
          {hasMore ? (
            <button type="button" className="all-jobs-more" disabled={loading} onClick={loadMore}>
              {loading ? "Loading…" : "Load more"}
            </button>
          ) : null}
        </>
      )}
    </SheetCard>
  );
}

/** A row of the Sessions tab: who ran it, how many calls, how long ago. */
export function SessionRow({ job, onClick }: { job: ListedJob; onClick: () => void }) {
  const system = job.origin === "system";
  const calls = typeof job.message_count === "number" ? job.message_count : 0;
  return (
    <button type="button" className="session-row" onClick={onClick}>
      <Icon name={system ? "gearshape" : "terminal"} size={13} />
      <span className="session-row-title">{job.title || (system ? "System run" : "Session")}</span>
      {calls !== 0 ? <span className="session-row-meta">{`${calls} call${calls === 1 ? "" : "s"}`}</span> : null}
      <span className="session-row-age">{sessionAge(job.updated_at || job.created_at)}</span>
    </button>
  );
}
