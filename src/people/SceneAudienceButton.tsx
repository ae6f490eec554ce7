import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { membersApi } from "../lib/api/people";
import { Icon } from "../icons/Icon";
import { LockIcon } from "../icons/inlineIcons";
import { useEscapeLayer } from "../ui/escapeLayers";
import { audienceLabel, personName, type AudiencePerson } from "./audience";
import { MembersEditor } from "./MembersEditor";
import { PersonFace } from "./PersonFace";
import { isPending, roleLabel, type Member } from "./roles";

export type SceneAudienceButtonProps = {
  sceneId: string;
  worldName: string;
  worldMark?: ReactNode;
  shared: boolean;
  revision?: unknown;
  draftPeople?: AudiencePerson[];
  onSetShared: (shared: boolean) => void;
  onManagePeople?: () => void;
};

const PANEL_WIDTH = 340;
const MARGIN = 8;
const FACES = 3;

const present = (list: unknown): AudiencePerson[] =>
  Array.isArray(list) ? (list as Member[]).filter((person) => !isPending(person)) : [];

/** The people who can open the scene: the world's roster while it is shared, else its own list. */
export function useAudiencePeople(sceneId: string, useRoster: boolean, revision: unknown): AudiencePerson[] | null {
  const [people, setPeople] = useState<AudiencePerson[] | null>(null);
  useEffect(() => {
    let live = true;
    setPeople(null);
    (useRoster ? membersApi.roster(sceneId) : membersApi.list(sceneId)).then(
      (list) => live && setPeople(present(list)),
      () => live && setPeople([]),
    );
    return () => {
      live = false;
    };
  }, [sceneId, useRoster, revision]);
  return people;
}

export function SceneAudienceButton({ sceneId, worldName, worldMark, shared, revision, draftPeople, onSetShared, onManagePeople }: SceneAudienceButtonProps) {
  const [loaded, setLoaded] = useState<AudiencePerson[] | null>(null);
  const fetched = useAudiencePeople(sceneId, shared || !!draftPeople, revision);
  useEffect(() => setLoaded(fetched), [fetched]);
  const people = !shared && draftPeople ? draftPeople : loaded;
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const open = place !== null;
  const close = () => setPlace(null);
  useEscapeLayer(open, close);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (target?.closest?.(".scene-audience-panel, .scene-audience-button, .ctx-menu-floating")) return;
      setPlace(null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  function toggle() {
    if (open) return close();
    const rect = button.current!.getBoundingClientRect();
    setPlace({ left: Math.max(MARGIN, rect.right - PANEL_WIDTH), top: rect.bottom + MARGIN });
  }

  const label = audienceLabel(worldName, shared, people ? people.length : null);
  const mark = typeof worldMark === "string" ? <Icon name={worldMark} size={12} /> : worldMark;
  const count = people?.length ?? 0;
  return (
    <>
      <button ref={button} type="button" className="scene-audience-button" title={label} aria-label={label} aria-expanded={open} onClick={toggle}>
        {shared ? <span className="audience-face audience-mark">{mark}</span> : null}
        {(people ?? []).slice(0, FACES).map((person, at) => (
          <PersonFace key={person.id ?? person.user_id ?? at} person={person} />
        ))}
        {shared && people ? <span className="audience-count">{count}</span> : null}
        {shared ? null : <LockIcon size={12} />}
      </button>
      {open
        ? createPortal(
            <div className="scene-audience-panel" role="dialog" aria-label="Who can see this scene" style={{ position: "fixed", left: place.left, top: place.top, width: PANEL_WIDTH }}>
              <h3>Who can see this scene</h3>
              <div role="radiogroup" aria-label="Who can see this scene">
                <Choice
                  on={shared}
                  title={`Everyone in ${worldName}`}
                  line={shared && people ? `All ${count} world member${count === 1 ? "" : "s"} can find and open it` : "All world members can find and open it"}
                  onChoose={() => onSetShared(true)}
                />
                <Choice on={!shared} title="Only people here" line="Just the people below. Invite someone to add them" onChoose={() => onSetShared(false)} />
              </div>
              <hr />
              {!shared && !draftPeople ? (
                <MembersEditor sceneId={sceneId} onMembersChange={(list) => setLoaded(present(list))} />
              ) : (
                <div className="audience-people">
                  <p className="members-label">People</p>
                  {people === null ? (
                    <p className="muted">Loading…</p>
                  ) : (
                    <ul>
                      {people.map((person, at) => (
                        <li key={person.id ?? person.user_id ?? at} className="audience-person">
                          <PersonFace person={person} />
                          <span>{personName(person)}</span>
                          <span className="muted">{roleLabel(person.role)}</span>
                        </li>
                      ))}
                    </ul>
                  )}
                  <hr />
                  {onManagePeople ? (
                    <button
                      type="button"
                      className="audience-manage"
                      onClick={() => {
                        close();
                        onManagePeople();
                      }}
                    >
                      Invite or manage people…
                    </button>
                  ) : (
                    <p className="muted">You can invite people once the scene has started.</p>
                  )}
                </div>
              )}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}

function Choice({ on, title, line, onChoose }: { on: boolean; title: string; line: string; onChoose: () => void }) {
  return (
    <button type="button" role="radio" aria-checked={on} className="audience-choice" onClick={() => (on ? undefined : onChoose())}>
      <span className="audience-choice-title">{title}</span>
      <span className="audience-choice-line">{line}</span>
    </button>
  );
}
