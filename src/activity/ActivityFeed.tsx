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

export function ActivityFeed({ sceneId, authToken, layout = "page" }: ActivityFeedProps) {
  if (!sceneId || !authToken) return <p className="activity-feed-empty">Nothing yet.</p>;
  return <div className={`activity-feed activity-feed-${layout}`} aria-busy="true" />;
}
