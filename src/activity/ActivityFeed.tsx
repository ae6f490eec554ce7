import { useMemo, useState, type ReactNode } from "react";
import { ActivityEntry, ActivitySentence, ActorAvatar, AvatarFace } from "./ActivityEntry";
import type { FeedContext } from "./feedContext";
import {
  automationSummary,
  byPerson,
  calendarDays,
  cappedNews,
  dayHeading,
  daySummary,
  daysAndWeeks,
  firstName,
  formatDay,
  isNews,
  list,
  plural,
  quietLine,
  relativeAgo,
  setupText,
  tallies,
  text,
  weekFaces,
  weekHighlights,
  weekSummary,
  type DaySection,
  type Timeline,
  type TimelineEntry,
  type TimelinePerson,
  type WeekSection,
} from "./timeline";
import { useTimeline } from "./useTimeline";

export type FeedPerson = { id: string; name: string };
export type FeedCellLink = { id: string; name: string };
export type FeedSceneRef = { id: string; name: string };

export type ActivityFeedProps = {
  serverBaseUrl: string;
  authToken: string | null;
  /** A scene or a world. */
  sceneId: string | null;
  cellId?: string;
  /** Chosen person ids. */
  people?: string[];
  layout?: "page" | "column";
  perDay?: number;
  onOpenCell?: (cell: FeedCellLink, scene: FeedSceneRef | null) => void;
  onOpenJob?: (jobId: string, scene: FeedSceneRef | null) => void;
  onOpenPerson?: (person: FeedPerson) => void;
};

function localToday(): string {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
}

const longDay = (day: string) => formatDay(day, { weekday: "long", day: "numeric", month: "long" });

function Ghosts({ count }: { count: number }) {
  const widths = [74, 58, 67];
  return (
    <>
      {widths.slice(0, count).map((width) => (
        <div key={width} className="activity-ghost" aria-hidden="true">
          <span className="activity-ghost-bar" style={{ width: `${width}%` }} />
          <span className="activity-ghost-bar" style={{ width: `${width / 2}%` }} />
        </div>
      ))}
    </>
  );
}

function Skeleton({ layout }: { layout: "page" | "column" }) {
  return (
    <div className="activity-feed activity-skeleton" aria-busy="true">
      <span className="sr-only" role="status">
        Reading what happened…
      </span>
      {layout === "page" ? (
        <h3 className="activity-day-heading">
          Today <span className="activity-ghost-bar" aria-hidden="true" />
        </h3>
      ) : (
        <h3 className="activity-day-heading">Most recent</h3>
      )}
      <Ghosts count={3} />
    </div>
  );
}

function CalendarStrip({ timeline }: { timeline: Timeline | null }) {
  const { lead, days, rest } = calendarDays(timeline, localToday());
  const from = days[0]?.day ?? localToday();
  return (
    <div className="activity-calendar">
      <div className="activity-calendar-grid">
        {["M", "T", "W", "T", "F", "S", "S"].map((head, index) => (
          <span key={index} className="activity-calendar-head">
            {head}
          </span>
        ))}
        {Array.from({ length: lead }, (_, index) => (
          <span key={`lead-${index}`} className="activity-calendar-blank" />
        ))}
        {days.map((day, index) => (
          <button
            key={day.day}
            type="button"
            className={`activity-calendar-day level-${day.level}${day.quiet ? " quiet" : ""}${day.today ? " today" : ""}`}
            style={{ animationDelay: `${index * 20}ms` }}
            data-day={day.day}
            title={timeline ? `${longDay(day.day)}: ${plural(day.count, "thing people did", "things people did")}` : undefined}
            onClick={() => document.getElementById(`act-day-${day.day}`)?.scrollIntoView({ behavior: "smooth" })}
          >
            {Number(day.day.slice(8))}
          </button>
        ))}
        {rest.map((day) => (
          <span key={day} className="activity-calendar-day activity-calendar-rest">
            {Number(day.slice(8))}
          </span>
        ))}
      </div>
      <p className="activity-calendar-legend">
        <b>{formatDay(from, { day: "numeric", month: "long" })} to today.</b> Darker is more done by people. A dashed day had only automations.
      </p>
    </div>
  );
}

function Tallies({ entries, ctx }: { entries: TimelineEntry[]; ctx: FeedContext }) {
  const { read, through } = tallies(entries);
  if (read.length === 0 && through.length === 0) return null;
  return (
    <div className="activity-tallies">
      {read.length ? (
        <div className="activity-tally">
          <span className="activity-tally-label">Most read</span>
          <ul className="activity-tally-items" aria-label="Most read">
            {read.map((tally) => (
              <li key={tally.key} className="activity-tally-item">
                <button type="button" className="cell-link" onClick={() => tally.cell && ctx.onOpenCell?.(tally.cell, tally.scene ?? null)}>
                  {tally.name}
                </button>{" "}
                <span className="activity-tally-count">{tally.count.toLocaleString()}</span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      {through.length ? (
        <div className="activity-tally">
          <span className="activity-tally-label">Through</span>
          <ul className="activity-tally-items" aria-label="Through">
            {through.map((tally) => (
              <li key={tally.key} className="activity-tally-item">
                {tally.name} <span className="activity-tally-count">{tally.count.toLocaleString()}</span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </div>
  );
}

function MostRecent({ entries, ctx }: { entries: TimelineEntry[]; ctx: FeedContext }) {
  const news = entries.filter(isNews).sort((a, b) => (text(b.at) > text(a.at) ? 1 : text(b.at) < text(a.at) ? -1 : 0));
  if (news.length === 0) return null;
  const now = Date.now();
  const active = new Map<string, TimelineEntry["who"]>();
  for (const entry of news) {
    if (byPerson(entry) && now - Date.parse(text(entry.at)) < 86_400_000) active.set(text(entry.who.personId), entry.who);
  }
  return (
    <section className="activity-recent">
      <h3 className="activity-day-heading">Most recent</h3>
      {news.slice(0, 5).map((entry) => (
        <div key={entry.id} className="activity-recent-row">
          <span className="activity-time">{relativeAgo(text(entry.at), now)}</span>
          <ActorAvatar who={entry.who} ctx={ctx} small />
          <ActivitySentence entry={entry} ctx={ctx} showScene={ctx.grouped} />
        </div>
      ))}
      <p className="activity-active">
        {active.size === 0 ? "Nobody active in the last 24 hours" : plural(active.size, "person active in the last 24 hours", "people active in the last 24 hours")}
        {[...active.values()].slice(0, 10).map((who) => (
          <ActorAvatar key={text(who.personId)} who={who} ctx={ctx} small />
        ))}
      </p>
    </section>
  );
}

function Fold({ sign, label, entries, ctx }: { sign: string; label: string; entries: TimelineEntry[]; ctx: FeedContext }) {
  const [open, setOpen] = useState(false);
  if (entries.length === 0) return null;
  return (
    <div className="activity-fold">
      <button type="button" className="activity-fold-toggle" aria-expanded={open} onClick={() => setOpen((now) => !now)}>
        <span className="activity-fold-sign">{sign}</span> {label} <span className="activity-fold-action">{open ? "hide" : "show"}</span>
      </button>
      {open ? (
        <ul className="activity-fold-list">
          {entries.map((entry) => (
            <li key={entry.id}>
              <ActivitySentence entry={entry} ctx={ctx} showScene={ctx.grouped} />
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function EntryList({ entries, ctx }: { entries: TimelineEntry[]; ctx: FeedContext }) {
  if (!ctx.grouped) return entries.map((entry) => <ActivityEntry key={entry.id} entry={entry} ctx={ctx} />);
  const groups = new Map<string, TimelineEntry[]>();
  for (const entry of entries) {
    const name = text(entry.scene?.name);
    groups.set(name, [...(groups.get(name) ?? []), entry]);
  }
  return [...groups].map(([name, group]) => (
    <div key={name} className="activity-scene-group">
      <h4 className="activity-scene-name">{name}</h4>
      {group.map((entry) => (
        <ActivityEntry key={entry.id} entry={entry} ctx={ctx} />
      ))}
    </div>
  ));
}

function DayView({ day, perDay, ctx }: { day: DaySection; perDay: number; ctx: FeedContext }) {
  const [all, setAll] = useState(false);
  const { shown, all: every, cut } = cappedNews(day.entries, day.age, perDay);
  const automation = day.entries.filter((e) => e.lane === "automation");
  const setup = day.entries.filter((e) => e.lane === "setup");
  const quiet = quietLine(day.entries, day.reruns);
  const summary = daySummary(day.entries);
  return (
    <section className="activity-day" aria-label={dayHeading(day)}>
      <h3 className="activity-day-heading" id={`act-day-${day.day}`}>
        {dayHeading(day)}
        {summary ? <span className="activity-day-summary">{summary}</span> : null}
      </h3>
      <EntryList entries={all ? every : shown} ctx={ctx} />
      {cut > 0 && !all ? (
        <button type="button" className="activity-more" onClick={() => setAll(true)}>
          Show {cut} more
        </button>
      ) : null}
      <Fold sign="⟳" label={`Automations: ${automationSummary(automation)}`} entries={automation} ctx={ctx} />
      <Fold sign="⚙" label={setupText(setup)} entries={setup} ctx={ctx} />
      {quiet ? <p className="activity-quiet">{quiet}</p> : null}
    </section>
  );
}

const SHORT_WEEKDAY = (day: string) => formatDay(day, { weekday: "short" });

function WeekView({ week, older, ctx }: { week: WeekSection; older: WeekSection | null; ctx: FeedContext }) {
  const automation = week.entries.filter((e) => e.lane === "automation");
  return (
    <section className="activity-week" aria-label={week.label}>
      <h4 className="activity-week-heading">{week.label}</h4>
      <p className="activity-week-summary">{weekSummary(week.entries, older ? older.entries : null)}</p>
      <div className="activity-faces">
        {weekFaces(week.entries).map((face) => {
          const person: TimelinePerson | undefined = ctx.people.get(face.id);
          const name = person ? firstName(person.name) : "Someone";
          return (
            <button key={face.id} type="button" className="activity-face" onClick={() => ctx.onOpenPerson?.({ id: face.id, name: person?.name ?? face.name })}>
              <AvatarFace personId={face.id} name={person?.name ?? "Someone"} avatar={person?.avatar} small />
              {name} {face.count.toLocaleString()}
            </button>
          );
        })}
      </div>
      {weekHighlights(week.entries).map((entry) => (
        <div key={entry.id} className="activity-highlight">
          <ActorAvatar who={entry.who} ctx={ctx} small />
          <ActivitySentence entry={entry} ctx={ctx} showScene={ctx.grouped} />
          <span className="activity-time">{SHORT_WEEKDAY(entry.day)}</span>
        </div>
      ))}
      {automation.length ? <p className="activity-week-automations">Automations: {automationSummary(automation)}</p> : null}
    </section>
  );
}

export function ActivityFeed({
  serverBaseUrl,
  authToken,
  sceneId,
  cellId,
  people,
  layout = "page",
  perDay = 5,
  onOpenCell,
  onOpenJob,
  onOpenPerson,
}: ActivityFeedProps) {
  const { timeline, loading, error, loadOlder, reload } = useTimeline({ serverBaseUrl, authToken, sceneId, cellId, people });
  const [readingOlder, setReadingOlder] = useState(false);
  const sections = useMemo(() => (timeline ? daysAndWeeks(timeline) : null), [timeline]);
  const ctx: FeedContext = useMemo(
    () => ({
      people: new Map(list<TimelinePerson>(timeline?.people).map((person) => [person.id, person])),
      grouped: timeline?.scope?.kind === "world",
      serverBaseUrl,
      authToken,
      reload,
      onOpenCell,
      onOpenJob,
      onOpenPerson,
    }),
    [timeline, serverBaseUrl, authToken, reload, onOpenCell, onOpenJob, onOpenPerson],
  );

  if (!sceneId || !authToken) return <p className="activity-feed-empty">Nothing yet.</p>;
  if (!timeline) {
    if (!error) return <Skeleton layout={layout} />;
    return (
      <p className="activity-feed-error">
        Couldn’t read what happened.{" "}
        <button type="button" className="activity-link" title={error} onClick={reload}>
          Try again
        </button>
      </p>
    );
  }

  const entries = list<TimelineEntry>(timeline.entries);
  let body: ReactNode = null;
  if (sections) {
    body = (
      <>
        {sections.days.length === 0 && sections.weeks.length === 0 ? <p className="activity-feed-empty">Nothing happened here in these two weeks.</p> : null}
        {sections.days.map((day) => (
          <DayView key={day.day} day={day} perDay={perDay} ctx={ctx} />
        ))}
        {sections.weeks.length ? (
          <section className="activity-earlier">
            <h3 className="activity-day-heading">Earlier</h3>
            {sections.weeks.map((week, index) => (
              <WeekView key={week.key} week={week} older={sections.weeks[index + 1] ?? null} ctx={ctx} />
            ))}
          </section>
        ) : null}
      </>
    );
  }

  const older = async () => {
    setReadingOlder(true);
    try {
      await loadOlder();
    } finally {
      setReadingOlder(false);
    }
  };

  return (
      <div className={`activity-feed activity-feed-${layout}`} aria-busy={sections ? undefined : true}>
        {layout === "page" ? <CalendarStrip timeline={timeline} /> : null}
        {layout === "page" ? <Tallies entries={entries} ctx={ctx} /> : <MostRecent entries={entries} ctx={ctx} />}
        {body}
        {timeline.next ? (
          readingOlder ? (
            <div className="activity-older">
              <span className="sr-only" role="status">
                Reading older days…
              </span>
              <Ghosts count={2} />
            </div>
          ) : (
            <button type="button" className="activity-older-button" disabled={loading} onClick={() => void older()}>
              Show older
            </button>
          )
        ) : null}
      </div>
  );
}
