import { useEffect, useRef, useState } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";
import { jobAge, jobBadge, type BadgeKind, type Job } from "../lib/jobStatus";

export type SwitcherCurrent = { id: string; title: string; status: BadgeKind | null };

export type JobSwitcherProps = {
  open: boolean;
  jobs: Job[];
  sceneName: string;
  current: SwitcherCurrent | null;
  allCount: number;
  onPick: (id: string) => void;
  onShowAll?: () => void;
  onRename: (title: string) => void;
  onClose: () => void;
};

const trimmed = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** A job's name in the switcher: its title, else its prompt, else "Untitled job". */
export function switcherJobName(job: Pick<Job, "title" | "prompt">): string {
  return trimmed(job.title) || trimmed(job.prompt) || "Untitled job";
}

/** The new title a rename commits, or null when it changes nothing. */
export function renamedTitle(text: string, title: string): string | null {
  const next = text.trim();
  return next && next !== title ? next : null;
}

export const allJobsLabel = (count: number | undefined) => (count ? `All ${count} jobs` : "All jobs");

function Dot({ kind }: { kind: BadgeKind | null }) {
  return kind ? <span className={`job-dot job-dot-${kind}`} data-status={kind} aria-hidden="true" /> : null;
}

function RenameField({ title, onDone }: { title: string; onDone: (title: string | null) => void }) {
  const field = useRef<HTMLInputElement | null>(null);
  // Enter, leaving the field and Escape can all arrive for one edit; only the first counts.
  const settled = useRef(false);
  const settle = (value: string | null) => {
    if (settled.current) return;
    settled.current = true;
    onDone(value);
  };
  useEscapeLayer(true, () => settle(null));
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  return (
    <input
      ref={field}
      className="job-switcher-rename"
      aria-label="Job name"
      defaultValue={title}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          settle(renamedTitle(event.currentTarget.value, title));
        }
      }}
      onBlur={(event) => settle(renamedTitle(event.currentTarget.value, title))}
    />
  );
}

/** The menu under the job sheet's title: the job shown (renamable), the scene's other jobs, all jobs. */
export function JobSwitcher({ open, jobs, sceneName, current, allCount, onPick, onShowAll, onRename, onClose }: JobSwitcherProps) {
  const [renaming, setRenaming] = useState(false);
  useEscapeLayer(open, onClose);
  useEffect(() => {
    if (!open) setRenaming(false);
  }, [open]);
  if (!open) return null;

  const others = jobs.filter((job) => job.id !== current?.id && !job.schedule);
  let row = 0;
  return (
    <div className="job-switcher" role="menu" aria-label="Jobs">
      <p className="job-switcher-heading">{sceneName ? `Jobs in ${sceneName}` : "Jobs"}</p>
      {current ? (
        <div className="job-switcher-row is-active" style={{ "--row": row++ } as React.CSSProperties}>
          <Dot kind={current.status} />
          {renaming ? (
            <RenameField
              title={current.title}
              onDone={(title) => {
                setRenaming(false);
                if (title !== null) onRename(title);
              }}
            />
          ) : (
            <>
              <span className="job-switcher-name">{current.title}</span>
              <button type="button" onClick={() => setRenaming(true)}>
                Rename
              </button>
            </>
          )}
        </div>
      ) : null}
      {others.map((job) => (
        <button
          key={job.id}
          type="button"
          role="menuitemradio"
          aria-checked="false"
          className="job-switcher-row"
          style={{ "--row": row++ } as React.CSSProperties}
          onClick={() => onPick(job.id)}
        >
          <Dot kind={jobBadge(job).kind} />
          <span className="job-switcher-name">{switcherJobName(job)}</span>
          <span className="job-switcher-age">{jobAge(job.updated_at ?? job.created_at)}</span>
        </button>
      ))}
      {onShowAll ? (
        <button type="button" role="menuitem" className="job-switcher-row job-switcher-all" style={{ "--row": row++ } as React.CSSProperties} onClick={onShowAll}>
          {allJobsLabel(allCount)}
        </button>
      ) : null}
    </div>
  );
}
