import { useMemo } from "react";
import { ActivityEntry, ActorAvatar } from "./ActivityEntry";
import type { FeedContext } from "./feedContext";
import { cellHistory, list, plural, readBy, readerActor, relativeAgo, type TimelineEntry, type TimelinePerson } from "./timeline";
import { useTimeline } from "./useTimeline";

export type CellActivityPanelProps = {
  serverBaseUrl: string;
  authToken: string | null;
  sceneId: string;
  cellId: string;
  onOpenJob?: (jobId: string) => void;
};

export function CellActivityPanel({ serverBaseUrl, authToken, sceneId, cellId, onOpenJob }: CellActivityPanelProps) {
  const { timeline, reload } = useTimeline({ serverBaseUrl, authToken, sceneId, cellId });
  const ctx: FeedContext = useMemo(
    () => ({
      people: new Map(list<TimelinePerson>(timeline?.people).map((person) => [person.id, person])),
      grouped: false,
      serverBaseUrl,
      authToken,
      reload,
      onOpenJob: onOpenJob ? (jobId: string) => onOpenJob(jobId) : undefined,
    }),
    [timeline, serverBaseUrl, authToken, reload, onOpenJob],
  );
  if (!timeline) return null;
  const entries = list<TimelineEntry>(timeline.entries);
  const history = cellHistory(entries, cellId);
  const readers = readBy(entries, cellId);
  const now = Date.now();
  return (
    <div className="cell-activity">
      <section className="cell-activity-history">
        <h4>History</h4>
        {history.length === 0 ? <p className="activity-dim">No changes in these two weeks</p> : null}
        {history.slice(0, 6).map((entry) => (
          <ActivityEntry key={entry.id} entry={entry} ctx={ctx} />
        ))}
        {history.length > 6 ? <p className="activity-more-text">and {history.length - 6} more</p> : null}
      </section>
      {readers.length ? (
        <section className="cell-activity-readers">
          <h4>Read by</h4>
          {readers.slice(0, 8).map((reader) => (
            <div key={reader.title} className="cell-activity-reader">
              <ActorAvatar who={reader.who} ctx={ctx} small />
              <span className="cell-activity-reader-title">{reader.title}</span>
              <span className="activity-dim">
                {plural(reader.runs, "run", "runs")} · last {relativeAgo(reader.last, now)} · {readerActor(reader.who)}
              </span>
            </div>
          ))}
        </section>
      ) : null}
    </div>
  );
}
