import { useCallback, useState } from "react";
import { ActivityFeed } from "../activity/ActivityFeed";
import { getServerBase, getSessionToken } from "../lib/server";
import { ControlGlyph } from "../icons/controlIcons";

type Person = { id: string; name: string };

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
  onOpenSidebar: () => void;
  sidebarCollapsed: boolean;
}) {
  const [people, setPeople] = useState<Person[]>([]);
  const addPerson = useCallback((person: Person) => setPeople((now) => (now.some((p) => p.id === person.id) ? now : [...now, person])), []);
  const openCell = useCallback(
    (cell: { id: string }, scene: { id: string } | null) => {
      if (scene?.id) onOpenScene(scene.id, { asset: cell.id });
    },
    [onOpenScene],
  );
  const openJob = useCallback(
    (jobId: string, scene: { id: string } | null) => {
      if (scene?.id) onOpenScene(scene.id, { job: jobId });
    },
    [onOpenScene],
  );
  return (
    <section className="world-activity" aria-label="Activity">
      <header className="world-activity-head">
        {sidebarCollapsed ? (
          <button type="button" aria-label="Show scenes" onClick={onOpenSidebar}>
            <ControlGlyph name="menu" />
          </button>
        ) : null}
        <h1>{worldName}</h1>
        <p className="world-activity-sub">
          {people.length === 0 ? (
            "What happened in every scene"
          ) : (
            <>
              Showing activity for
              {people.map((person) => (
                <span key={person.id} className="world-activity-person">
                  {" "}
                  {person.name}
                  <button type="button" aria-label={`Stop showing ${person.name}`} onClick={() => setPeople((now) => now.filter((p) => p.id !== person.id))}>
                    <ControlGlyph name="close" size={12} />
                  </button>
                </span>
              ))}
            </>
          )}
        </p>
      </header>
      <ActivityFeed
        serverBaseUrl={getServerBase()}
        authToken={getSessionToken()}
        sceneId={worldId}
        people={people.map((person) => person.id)}
        layout="page"
        onOpenCell={openCell}
        onOpenJob={openJob}
        onOpenPerson={addPerson}
      />
    </section>
  );
}
