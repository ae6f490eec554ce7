import { useEffect, useState } from "react";
import { membersApi } from "../lib/api/people";

export type AudiencePerson = { id: string; user_id?: string; name?: string | null; email?: string | null; role?: string; status?: string; [key: string]: unknown };

export type SceneAudienceProps = {
  sceneId: string;
  worldName: string;
  worldMark?: unknown;
  shared: boolean;
  revision?: unknown;
  draftPeople?: AudiencePerson[];
  onSetShared: (shared: boolean) => void;
  onManagePeople?: () => void;
};

const count = (n: number) => (n === 1 ? "1 person" : `${n} people`);

export function audienceTooltip(worldName: string, shared: boolean, people: number | null): string {
  if (shared) return `Everyone in ${worldName} can see this${people === null ? "" : ` (${count(people)})`}`;
  if (people === null) return "Only its people can see this";
  return `Only ${count(people)} can see this`;
}

// Stand-in until the audience button and panel are built: the button with its tooltip and a
// plain switch between the world and the scene's own people.
export function SceneAudience({ sceneId, worldName, shared, revision, draftPeople, onSetShared, onManagePeople }: SceneAudienceProps) {
  const [people, setPeople] = useState<AudiencePerson[] | null>(draftPeople ?? null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (draftPeople) return;
    let live = true;
    (shared ? membersApi.roster(sceneId) : membersApi.list(sceneId)).then(
      (list) => live && setPeople(Array.isArray(list) ? (list as AudiencePerson[]).filter((p) => p.status !== "pending") : []),
      () => live && setPeople(null),
    );
    return () => {
      live = false;
    };
  }, [sceneId, shared, revision, draftPeople]);
  return (
    <span className="scene-audience">
      <button type="button" className="scene-audience-button" title={audienceTooltip(worldName, shared, people ? people.length : null)} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {shared ? worldName : "Private"}
      </button>
      {open ? (
        <span className="scene-audience-panel" role="dialog" aria-label="Who can see this">
          <button type="button" onClick={() => onSetShared(!shared)}>
            {shared ? "Only its people" : `Everyone in ${worldName}`}
          </button>
          {onManagePeople ? (
            <button type="button" onClick={onManagePeople}>
              Manage people
            </button>
          ) : null}
        </span>
      ) : null}
    </span>
  );
}
