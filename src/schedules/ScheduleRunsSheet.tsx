import { useEffect, useState } from "react";
import { subscriptionsApi } from "../lib/api";
import { isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";
import { jobIsOpen, type Job } from "../lib/jobStatus";
import { SheetCard } from "../ui/SheetCard";
import { scheduleCellView } from "./scheduleCell";
import { runAge } from "./time";
import { useCountdown } from "./useCountdown";

export type ScheduleRunsSheetProps = {
  asset: Cell | null;
  jobs: Job[];
  onClose: () => void;
  onSelectJob: (jobId: string) => void;
  onTogglePause: () => void;
  onTrigger: () => void;
};

type Run = { id: string; title?: unknown; prompt?: unknown; status?: unknown; run_status?: unknown; created_at?: unknown };

export function runState(run: Run): { mark: string; kind: "running" | "failed" | "done" } {
  if (run.status === "running" || run.run_status === "running" || run.run_status === "streaming") return { mark: "◌", kind: "running" };
  if (run.status === "failed" || run.status === "cancelled") return { mark: "✕", kind: "failed" };
  return { mark: "✓", kind: "done" };
}

const text = (value: unknown) => (typeof value === "string" && value ? value : null);

export function ScheduleRunsSheet({ asset, jobs, onClose, onSelectJob, onTogglePause, onTrigger }: ScheduleRunsSheetProps) {
  const subscriptionId = asset?.external_id ?? null;
  // The runs reload whenever a job of the scene starts or ends.
  const liveJobs = jobs
    .filter(jobIsOpen)
    .map((job) => job.id)
    .sort()
    .join(" ");
  const [runs, setRuns] = useState<Run[]>([]);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!asset) return;
    // A load that ends after the sheet closed or moved to another schedule is dropped.
    let current = true;
    setLoading(true);
    const load = subscriptionId ? subscriptionsApi.runs(subscriptionId) : Promise.resolve([]);
    load.then(
      (answer) => {
        if (!current) return;
        setRuns(answer.filter((run): run is Run => isPlainRecord(run) && (typeof run.id === "string" || typeof run.id === "number")).map((run) => ({ ...run, id: String(run.id) })));
        setLoading(false);
      },
      () => {
        if (!current) return;
        setRuns([]);
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [asset?.id, subscriptionId, liveJobs]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!asset) setRuns([]);
  }, [asset]);

  return (
    <SheetCard
      item={asset}
      title={(cell) => cell.name}
      size="list"
      className="schedule-runs-sheet"
      onClose={onClose}
      actions={(cell) => (
        <>
          <button type="button" className="schedule-runs-action" onClick={onTogglePause}>
            {scheduleCellView(cell).paused ? "Resume" : "Pause"}
          </button>
          <button type="button" className="schedule-runs-action accent" onClick={onTrigger}>
            Run Now
          </button>
        </>
      )}
    >
      {(cell) => (
        <>
          <ScheduleLine cell={cell} />
          {runs.length === 0 ? (
            <p className="schedule-runs-empty">{loading ? "Loading…" : "No runs yet"}</p>
          ) : (
            <ul className="schedule-runs">
              {runs.map((run) => {
                const state = runState(run);
                return (
                  <li key={run.id}>
                    <button type="button" className={`schedule-run ${state.kind}`} onClick={() => onSelectJob(run.id)}>
                      <span className="schedule-run-mark" aria-hidden="true">
                        {state.mark}
                      </span>
                      <span className="schedule-run-title">{text(run.title) ?? text(run.prompt) ?? "Run"}</span>
                      <span className="schedule-run-age">{runAge(run.created_at)}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
    </SheetCard>
  );
}

function ScheduleLine({ cell }: { cell: Cell }) {
  const view = scheduleCellView(cell);
  const countdown = useCountdown(view.nextRunAt);
  let line = view.summary;
  if (view.paused) line += " · Paused";
  else if (countdown) line += ` · next ${countdown}`;
  return <p className="schedule-runs-line">{line}</p>;
}
