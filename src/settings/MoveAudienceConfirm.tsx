import { useState } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";
import { movePersonMark } from "./movePlaces";

export type AudiencePerson = { id: string; name?: string | null; email?: string | null; outside?: boolean };
export type MoveAudience = { gains: unknown[]; losses: unknown[] };

function people(list: unknown[]): AudiencePerson[] {
  const valid = list.filter((p): p is AudiencePerson => !!p && typeof p === "object" && typeof (p as { id?: unknown }).id === "string");
  // People from outside the world matter most, so they lead; the rest keep the service's order.
  return [...valid.filter((p) => p.outside === true), ...valid.filter((p) => p.outside !== true)];
}

function PersonRow({ person, worldName, losing }: { person: AudiencePerson; worldName: string; losing: boolean }) {
  const shown = person.name || person.email || "";
  const mark = movePersonMark(person);
  return (
    <li className="move-person">
      <span className="move-person-disc" style={{ background: mark.color }} aria-hidden="true">
        {mark.initials}
      </span>
      <span>
        {shown}
        {person.name && person.email ? <span className="move-person-email"> · {person.email}</span> : null}
      </span>
      {person.outside ? (
        <span className="move-person-mark outside">outside {worldName}</span>
      ) : losing ? (
        <span className="move-person-mark loses">loses it</span>
      ) : null}
    </li>
  );
}

/** Asks before a move inside the world changes who can see the scene. */
export function MoveAudienceConfirm({
  sceneName,
  targetName,
  worldName,
  audience,
  onCancel,
  onConfirm,
}: {
  sceneName: string;
  targetName: string;
  worldName: string;
  audience: MoveAudience;
  onCancel: () => void;
  onConfirm: () => unknown;
}) {
  const [confirming, setConfirming] = useState(false);
  const cancel = () => {
    if (!confirming) onCancel();
  };
  useEscapeLayer(true, cancel);
  const gains = people(audience.gains);
  const losses = people(audience.losses);
  return (
    <div className="sheet-backdrop open" onClick={cancel}>
      <div role="dialog" aria-modal="true" aria-label="Who can see it" className="move-audience" onClick={(e) => e.stopPropagation()}>
        <h2>
          Move “{sceneName}” into {targetName}?
        </h2>
        <p>This changes who can see it and everything in it.</p>
        {gains.length ? (
          <section aria-label="Gains access">
            <h3 className="settings-label">Gains access</h3>
            <ul>
              {gains.map((p) => (
                <PersonRow key={p.id} person={p} worldName={worldName} losing={false} />
              ))}
            </ul>
          </section>
        ) : null}
        {losses.length ? (
          <section aria-label="Loses access">
            <h3 className="settings-label">Loses access</h3>
            <ul>
              {losses.map((p) => (
                <PersonRow key={p.id} person={p} worldName={worldName} losing />
              ))}
            </ul>
          </section>
        ) : null}
        <div className="move-audience-actions">
          <button type="button" className="settings-button" onClick={cancel} disabled={confirming}>
            Cancel
          </button>
          <button
            type="button"
            className="settings-button primary"
            autoFocus
            disabled={confirming}
            onClick={() => {
              setConfirming(true);
              void Promise.resolve()
                .then(onConfirm)
                .finally(() => setConfirming(false));
            }}
          >
            Move
          </button>
        </div>
      </div>
    </div>
  );
}

// The first half of the client names this dialog `MoveAudienceDialog`.
export { MoveAudienceConfirm as MoveAudienceDialog };
