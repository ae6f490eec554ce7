import { useState } from "react";
import { ActivityFeed, type FeedPerson } from "../activity/ActivityFeed";
import { getServerBase, getSessionToken } from "../lib/server";

/** What happened in every scene of a world, narrowed to chosen people. */
export function WorldActivityPage({
  worldId,
  worldName,
  onOpenScene,
  onOpenSidebar,
  sidebarCollapsed,
}: {
  worldId: string;
  worldName: string;
  onOpenScene: (sceneId: string, open?: { asset?: string | null; job?: string | null }) => void;
  onOpenSidebar?: () => void;
  sidebarCollapsed: boolean;
}) {
  const [people, setPeople] = useState<FeedPerson[]>([]);
  return (
    <div className="scene-pane world-activity">
      <header className="world-activity-head">
        {sidebarCollapsed && onOpenSidebar ? (
          <button type="button" aria-label="Show scenes" onClick={onOpenSidebar}>
            ☰
          </button>
        ) : null}
        <h1>{worldName}</h1>
        <p className="world-activity-sub">
          {people.length > 0 ? (
            <>
              Showing activity for
              {people.map((person) => (
                <span key={person.id} className="world-activity-person">
                  {" "}
                  {person.name}
                  <button type="button" aria-label={`Stop showing ${person.name}`} onClick={() => setPeople((list) => list.filter((p) => p.id !== person.id))}>
                    ×
                  </button>
                </span>
              ))}
            </>
          ) : (
            "What happened in every scene"
          )}
        </p>
      </header>
      <ActivityFeed
        layout="page"
        sceneId={worldId}
        people={people.map((person) => person.id)}
        authToken={getSessionToken()}
        serverBaseUrl={getServerBase()}
        onOpenCell={(cell, scene) => scene && onOpenScene(scene.id, { asset: cell.id })}
        onOpenJob={(jobId, scene) => onOpenScene(scene?.id ?? worldId, { job: jobId })}
        onOpenPerson={(person) => setPeople((list) => (list.some((p) => p.id === person.id) ? list : [...list, person]))}
      />
    </div>
  );
}
