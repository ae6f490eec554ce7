import { Fragment, useState, type MouseEvent, type ReactNode } from "react";
import { ChangeView } from "./ChangeView";
import type { FeedContext } from "./feedContext";
import { creditsText, formatNumber, list, num, text, type EntryCell, type TimelineEntry } from "./timeline";
import { valueText } from "./versions";
import { MARKS, personMark } from "../ui/personMark";

const BADGES: Record<string, { sign: string; tip: string }> = {
  view: { sign: "◧", tip: "in a view" },
  job: { sign: "✦", tip: "in a job" },
  mcp: { sign: "⇄", tip: "through an outside agent" },
  schedule: { sign: "⟳", tip: "on a schedule" },
  data: { sign: "↓", tip: "data coming in" },
};

/** Items in a row: ", " between them and " and " before the last. */
export function joinNodes(items: ReactNode[]): ReactNode {
  return items.map((item, index) => (
    <Fragment key={index}>
      {index === 0 ? null : index === items.length - 1 ? " and " : ", "}
      {item}
    </Fragment>
  ));
}

type Who = TimelineEntry["who"];

/** A person's round face: the avatar image, or the initial when there is none or it fails. */
export function AvatarFace({ personId, name, avatar, small = false }: { personId: string; name: string; avatar?: string; small?: boolean }) {
  const [failed, setFailed] = useState(false);
  const mark = personMark(MARKS.activity, personId, name);
  return (
    <span className={`actor-avatar${small ? " actor-avatar-small" : ""}`} style={{ background: mark.color }}>
      {avatar && !failed ? (
        <img src={avatar} alt="" loading="lazy" referrerPolicy="no-referrer" onError={() => setFailed(true)} />
      ) : (
        <span className="actor-avatar-initial">{mark.initials}</span>
      )}
    </span>
  );
}

export function ActorAvatar({ who, ctx, small = false }: { who: Who | null | undefined; ctx: FeedContext; small?: boolean }) {
  const personId = text(who?.personId);
  if (!personId) {
    return (
      <span className={`actor-avatar actor-avatar-system${small ? " actor-avatar-small" : ""}`} title="Tovrel">
        T
      </span>
    );
  }
  const name = text(who?.name) || ctx.people.get(personId)?.name || "Someone";
  const badge = BADGES[text(who?.via)];
  return (
    <button type="button" className="actor-avatar-button" title={name} data-person={personId} onClick={() => ctx.onOpenPerson?.({ id: personId, name })}>
      <AvatarFace personId={personId} name={name} avatar={text(ctx.people.get(personId)?.avatar)} small={small} />
      {badge ? (
        <span className="actor-avatar-badge" title={badge.tip}>
          {badge.sign}
        </span>
      ) : null}
    </button>
  );
}

function CellLink({ cell, entry, ctx, quiet = false }: { cell: { id: string; name: string }; entry: TimelineEntry; ctx: FeedContext; quiet?: boolean }) {
  return (
    <button type="button" className={quiet ? "cell-link cell-link-quiet" : "cell-link"} onClick={() => ctx.onOpenCell?.(cell, entry.scene ?? null)}>
      {text(cell.name)}
    </button>
  );
}

function ActorLink({ who, ctx }: { who: Who; ctx: FeedContext }) {
  const personId = text(who?.personId);
  if (!personId) return <b>Tovrel</b>;
  const name = text(who.name) || "Someone";
  return (
    <button type="button" className="actor-link" onClick={() => ctx.onOpenPerson?.({ id: personId, name })}>
      {name}
    </button>
  );
}

function cellList(cells: EntryCell[], entry: TimelineEntry, ctx: FeedContext, shown = 3, quiet = false): ReactNode {
  const items: ReactNode[] = cells.slice(0, shown).map((cell) => <CellLink key={cell.id} cell={cell} entry={entry} ctx={ctx} quiet={quiet} />);
  if (cells.length > shown) items.push(`${cells.length - shown} more`);
  return joinNodes(items);
}

const Dim = ({ children }: { children: ReactNode }) => <span className="activity-dim">{children}</span>;

function possessive(entry: TimelineEntry, ctx: FeedContext, words: ReactNode): ReactNode {
  if (!text(entry.who?.personId)) return <b>Tovrel</b>;
  return (
    <>
      <ActorLink who={entry.who} ctx={ctx} />
      {"’s "}
      {words}
    </>
  );
}

function trailingNote(entry: TimelineEntry): ReactNode {
  const via = text(entry.who?.via);
  if (via === "mcp") return " · over MCP";
  if (via === "view") return <Dim> · in a view</Dim>;
  return null;
}

function phrase(entry: TimelineEntry, ctx: FeedContext): ReactNode {
  const cells = list<EntryCell>(entry.cells).filter((cell) => cell && typeof cell === "object");
  const via = text(entry.who?.via);
  const job = entry.job && typeof entry.job === "object" ? entry.job : null;
  if (via === "data") {
    const rows = num(entry.rows);
    return (
      <>
        {possessive(entry, ctx, "imports")} {rows ? `added ${formatNumber(rows)} rows to` : "wrote to"} {cellList(cells, entry, ctx)}
      </>
    );
  }
  if (job && via === "schedule") {
    const changing = cells.length > 0 ? <>, changing {cellList(cells, entry, ctx)}</> : null;
    const runs = num(job.runs) || 1;
    if (list(job.programs).length > 1) {
      return (
        <>
          {possessive(entry, ctx, "scheduled jobs")} ran {formatNumber(runs)} times{changing}
        </>
      );
    }
    return (
      <>
        {possessive(entry, ctx, `“${text(job.title)}”`)} ran {runs > 1 ? `${formatNumber(runs)} times` : "once"}
        {changing}
        <Dim> · on a schedule</Dim>
      </>
    );
  }
  if (job) {
    const made = cells.filter((cell) => cell.made);
    const changed = cells.filter((cell) => !cell.made);
    const parts: ReactNode[] = [];
    if (made.length) parts.push(<>made {cellList(made, entry, ctx)}</>);
    if (changed.length) parts.push(<>changed {cellList(changed, entry, ctx)}</>);
    return (
      <>
        <ActorLink who={entry.who} ctx={ctx} /> {parts.length ? joinNodes(parts) : "worked"} <Dim>in</Dim> “{text(job.title)}”{trailingNote(entry)}
      </>
    );
  }
  const first = cells[0] ? <CellLink cell={cells[0]} entry={entry} ctx={ctx} /> : "a cell";
  let words: ReactNode;
  switch (text(entry.did)) {
    case "edited": {
      const times = num(entry.times);
      words = cells.length > 1 ? <>edited {cellList(cells, entry, ctx)}</> : <>edited {first}{times ? ` ${formatNumber(times)} times` : ""}</>;
      break;
    }
    case "wrote":
      words = <>wrote {first}</>;
      break;
    case "shared":
      words = <>shared {first} with the team</>;
      break;
    case "moved":
      words = <>moved {first} into another layer</>;
      break;
    case "removed":
      words = <>removed {first}</>;
      break;
    default:
      words = <>changed {cells.length ? cellList(cells, entry, ctx) : "a cell"}</>;
  }
  return (
    <>
      <ActorLink who={entry.who} ctx={ctx} /> {words}
      {trailingNote(entry)}
    </>
  );
}

export function ActivitySentence({ entry, ctx, showScene = false }: { entry: TimelineEntry; ctx: FeedContext; showScene?: boolean }) {
  return (
    <span className="activity-sentence">
      {phrase(entry, ctx)}
      {showScene && entry.scene ? <span className="activity-scene-chip">{text(entry.scene.name)}</span> : null}
    </span>
  );
}

function Detail({ detail }: { detail: unknown }) {
  if (!detail || typeof detail !== "object") return null;
  const record = detail as Record<string, unknown>;
  if (record.kind === "text") return <div className="activity-detail activity-dim">{text(record.text)}</div>;
  if (record.kind === "lines") {
    const more = num(record.more);
    return (
      <ul className="activity-detail activity-detail-lines">
        {list<unknown>(record.added).map((line, index) => (
          <li key={index}>{text(line)}</li>
        ))}
        {more > 0 ? <li>and {formatNumber(more)} more</li> : null}
      </ul>
    );
  }
  return (
    <div className="activity-detail">
      {list<Record<string, unknown>>(record.rows).map((row, index) => (
        <div key={index} className="activity-detail-row">
          <span className="activity-dim">{text(row?.label)}</span>{" "}
          {row && "from" in row ? (
            <>
              <s>{valueText(row.from)}</s>
              {" → "}
            </>
          ) : null}
          <b>{valueText(row?.to)}</b>
        </div>
      ))}
    </div>
  );
}

const clock = (at: string): string => {
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
};

export const isOpenable = (entry: TimelineEntry): boolean => list<EntryCell>(entry.cells).some((cell) => Boolean(cell?.to));

export function ActivityEntry({ entry, ctx }: { entry: TimelineEntry; ctx: FeedContext }) {
  const [open, setOpen] = useState(false);
  const openable = isOpenable(entry);
  const job = entry.job && typeof entry.job === "object" ? entry.job : null;
  const programs = list<{ title: string; runs: number }>(job?.programs);
  const reads = list<{ id: string; name: string }>(entry.reads);
  const services = list<unknown>(entry.services).map(text);
  const credits = num(entry.credits);

  const meta: ReactNode[] = [];
  if (reads.length) meta.push(<>read {cellList(reads, entry, ctx, 2, true)}</>);
  if (services.length) meta.push(<>used {joinNodes(services)}</>);
  if (credits) meta.push(creditsText(credits));
  const jobId = text(job?.id);
  if (jobId && ctx.onOpenJob)
    meta.push(
      <button type="button" className="activity-link" onClick={() => ctx.onOpenJob?.(jobId, entry.scene ?? null)}>
        open the job
      </button>,
    );
  if (openable)
    meta.push(
      <button type="button" className="activity-link" aria-expanded={open} onClick={() => setOpen((now) => !now)}>
        {open ? "hide the change" : "see the change"}
      </button>,
    );

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!openable) return;
    const target = event.target as Element;
    if (target.closest("button, a, .change-view")) return;
    setOpen((now) => !now);
  };

  return (
    // The whole row toggles for pointer users; the "see the change" button is the keyboard's way.
    <div className={`activity-entry${openable ? " activity-entry-openable" : ""}${open ? " open" : ""}`} onClick={onClick}>
      <ActorAvatar who={entry.who} ctx={ctx} />
      <div className="activity-entry-body">
        <div className="activity-entry-line">
          <ActivitySentence entry={entry} ctx={ctx} />
          <span className="activity-time">{entry.allDay ? "all day" : clock(text(entry.at))}</span>
        </div>
        {job?.prompt ? <div className="activity-prompt">“{text(job.prompt)}”</div> : null}
        {programs.length > 1 ? (
          <div className="activity-programs">
            {programs
              .slice(0, 4)
              .map((program) => `${text(program?.title)} ×${formatNumber(num(program?.runs))}`)
              .join(" · ")}
          </div>
        ) : null}
        <Detail detail={entry.detail} />
        {list<{ cell: { id: string; name: string }; now: string; runs?: number }>(entry.ripples).map((ripple, index) =>
          ripple?.cell ? (
            <div key={index} className="activity-ripple">
              {"↳ "}
              <CellLink cell={ripple.cell} entry={entry} ctx={ctx} /> {text(ripple.now)}
              {num(ripple.runs) > 1 ? ` (re-ran ${formatNumber(num(ripple.runs))} times)` : ""}
            </div>
          ) : null,
        )}
        {meta.length ? (
          <div className="activity-meta">
            {meta.map((part, index) => (
              <Fragment key={index}>
                {index ? " · " : null}
                {part}
              </Fragment>
            ))}
          </div>
        ) : null}
        {open ? <ChangeView entry={entry} api={{ serverBaseUrl: ctx.serverBaseUrl, authToken: ctx.authToken }} onChanged={ctx.reload} /> : null}
      </div>
    </div>
  );
}
