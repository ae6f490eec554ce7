import { JobCard } from "../jobs/JobCard";
import { JobContextMenu } from "../jobs/JobContextMenu";
import type { Cell } from "../lib/types";
import type { JobCountsShown, SceneJob } from "./sceneModel";

export const STRIP_SIZE = 6;

export type JobsNote = { kind: "yours" } | { kind: "counts"; parts: { count: number; text: string }[]; privateHidden: number };

/** The label's note: the world page's own questions, else what needs the user, is open and is done. */
export function jobsNote(strip: readonly SceneJob[], counts: JobCountsShown, privateHidden: number | undefined, worldPage: boolean): JobsNote {
  if (worldPage && strip.length > 0 && strip.every((job) => !!job.layer_id)) return { kind: "yours" };
  const parts = [counts.blocked > 0 ? { count: counts.blocked, text: "need you" } : { count: counts.open, text: "open" }];
  if (counts.done > 0) parts.push({ count: counts.done, text: "done" });
  return { kind: "counts", parts, privateHidden: privateHidden ?? 0 };
}

export const sessionsText = (count: number): string => `${count} ${count === 1 ? "session" : "sessions"} & system runs`;

export function JobsSection({
  jobs,
  cells,
  counts,
  privateHidden,
  worldPage,
  onOpenJob,
  onShowAll,
  onChanged,
}: {
  jobs: SceneJob[];
  cells: Cell[];
  counts: JobCountsShown;
  privateHidden: number | undefined;
  worldPage: boolean;
  onOpenJob: (jobId: string) => void;
  onShowAll: (filter: "1" | "sessions") => void;
  onChanged: () => void;
}) {
  if (jobs.length === 0) return null;
  const strip = jobs.slice(0, STRIP_SIZE);
  const note = jobsNote(strip, counts, privateHidden, worldPage);
  return (
    <section className="canvas-section" data-zoom-source="all-jobs">
      <button type="button" className="section-label section-label-button" title="View all jobs" onClick={() => onShowAll("1")}>
        {note.kind === "yours" ? (
          <>
            Your questions <span className="section-meta">only you see them</span>
          </>
        ) : (
          <>
            Jobs{" "}
            <span className="section-meta">
              {note.parts.map((part, at) => (
                <span key={part.text}>
                  {at > 0 ? <span className="dot"> · </span> : null}
                  <b>{part.count}</b> {part.text}
                </span>
              ))}
              {note.privateHidden > 0 ? (
                <span className="private-count" title="Private runs by other members. Content stays with their authors.">
                  <span className="dot"> · </span>
                  <b>{note.privateHidden}</b> private
                </span>
              ) : null}
            </span>
          </>
        )}
      </button>
      <div className="jobs-strip">
        {strip.map((job) => (
          <JobCard
            key={job.id}
            job={job}
            assets={cells}
            onClick={() => onOpenJob(job.id)}
            menu={
              <JobContextMenu
                jobId={job.id}
                layerId={job.layer_id ?? null}
                authorId={job.user_id ?? null}
                isDone={job.is_done ?? false}
                isArchived={job.is_archived ?? false}
                onLayerMoved={onChanged}
                onChanged={onChanged}
              />
            }
          />
        ))}
      </div>
      {counts.activity > 0 ? (
        <button type="button" className="jobs-activity-link" title="View MCP sessions and system runs" onClick={() => onShowAll("sessions")}>
          {sessionsText(counts.activity)} →
        </button>
      ) : null}
    </section>
  );
}
