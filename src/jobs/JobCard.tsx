import type { KeyboardEvent, ReactNode } from "react";
import type { Cell, JobRow } from "../lib/types";
import { markdownLine } from "../lib/markdownLine";
import { jobAge, jobBadge, jobIsRunning, jobNeedsYou, type Job } from "../lib/jobStatus";

type CardJob = Job | (JobRow & Partial<Job>);

type JobCardProps = {
  job: CardJob;
  assets: Cell[];
  onClick: () => void;
  menu?: ReactNode;
};

const trimmed = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** The changed line: "a · b +3", "changed nothing" for a finished job that touched no known cell, or none. */
export function changedLine(job: CardJob, assets: Pick<Cell, "id" | "name">[]): { names: string; more: number } | "nothing" | null {
  const ids = job.affected_asset_ids;
  const names: string[] = [];
  if (Array.isArray(ids)) {
    for (const id of ids) {
      const name = assets.find((cell) => cell.id === id)?.name;
      if (name) names.push(name);
    }
  }
  if (names.length > 0) return { names: names.slice(0, 2).join(" · "), more: Math.max(0, names.length - 2) };
  if (Array.isArray(ids) && !jobNeedsYou(job) && !jobIsRunning(job)) return "nothing";
  return null;
}

/** Who started the job, as the card's foot names them. */
export function jobAuthor(job: CardJob): string {
  if (job.origin === "schedule") return "Schedule";
  if (trimmed(job.user_username)) return `@${job.user_username}`;
  return trimmed(job.user_name) || trimmed(job.agent_name) || "System";
}

function trustNote(job: CardJob): string | null {
  if (job.layer_id) return "Only you";
  if (job.promoted_at) return "Was private";
  return null;
}

export function JobCard({ job, assets, onClick, menu }: JobCardProps) {
  const badge = jobBadge(job);
  const title = trimmed(job.title) || trimmed(job.prompt) || job.id;
  const reply = markdownLine(trimmed(job.last_message));
  const prompt = reply ? "" : markdownLine(trimmed(job.prompt));
  const changed = changedLine(job, assets);
  const note = trustNote(job);
  const count = typeof job.message_count === "number" && job.message_count > 1 ? job.message_count : null;

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onClick();
  };

  return (
    <div role="button" tabIndex={0} className={`job-card job-${badge.kind}`} onClick={onClick} onKeyDown={onKeyDown}>
      <div className="job-card-status">
        <span className={`job-dot job-dot-${badge.kind}`} aria-hidden="true" />
        <span className={`job-badge job-badge-${badge.kind}`}>{badge.label}</span>
      </div>
      {menu ? (
        <div className="job-card-menu" onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
          {menu}
        </div>
      ) : null}
      <div className="job-card-title">{title}</div>
      {reply ? <div className="job-card-body job-card-reply">{reply}</div> : null}
      {prompt ? <div className="job-card-body job-card-prompt">{prompt}</div> : null}
      {changed ? (
        <div className="job-card-changed">
          <span aria-hidden="true">→</span>{" "}
          {changed === "nothing" ? (
            "changed nothing"
          ) : (
            <>
              <span className="sr-only">changed </span>
              {changed.names}
              {changed.more > 0 ? <span className="job-card-more"> +{changed.more}</span> : null}
            </>
          )}
        </div>
      ) : null}
      <div className="job-card-foot">
        <b>{jobAuthor(job)}</b> · {jobAge(job.updated_at || job.created_at)}
        {note ? <span className="job-card-trust"> · {note}</span> : null}
        {count !== null ? <span className="job-card-count"> · {count} messages</span> : null}
      </div>
    </div>
  );
}
