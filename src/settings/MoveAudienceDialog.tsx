import { useState } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";

type Person = { id: string; name?: string; email?: string; outside?: boolean };

// Stand-in until the audience dialog is built: who gains and loses access, with Cancel and Move.
export function MoveAudienceDialog({
  sceneName,
  targetName,
  audience,
  onCancel,
  onConfirm,
}: {
  sceneName: string;
  targetName: string;
  worldName: string;
  audience: { gains: unknown[]; losses: unknown[] };
  onCancel: () => void;
  onConfirm: () => unknown;
}) {
  const [running, setRunning] = useState(false);
  useEscapeLayer(!running, onCancel);
  const list = (people: unknown[]) => (people as Person[]).map((p) => <li key={p.id}>{p.name || p.email || p.id}</li>);
  return (
    <div className="sheet-backdrop open" onClick={() => !running && onCancel()}>
      <div role="dialog" aria-modal="true" aria-label="Who can see it" className="move-audience" onClick={(e) => e.stopPropagation()}>
        <h2>
          Move “{sceneName}” into {targetName}?
        </h2>
        <p>This changes who can see it and everything in it.</p>
        {audience.gains.length ? (
          <>
            <h3>Gains access</h3>
            <ul>{list(audience.gains)}</ul>
          </>
        ) : null}
        {audience.losses.length ? (
          <>
            <h3>Loses access</h3>
            <ul>{list(audience.losses)}</ul>
          </>
        ) : null}
        <button type="button" onClick={onCancel} disabled={running}>
          Cancel
        </button>
        <button
          type="button"
          disabled={running}
          onClick={() => {
            setRunning(true);
            void Promise.resolve(onConfirm()).finally(() => setRunning(false));
          }}
        >
          Move
        </button>
      </div>
    </div>
  );
}
