import { Fragment, useEffect, useState } from "react";
import { useEscapeLayer } from "./escapeLayers";
import { displayChords, findBinding, keyCaps, KEYMAP, SCOPES, SHORTCUTS_EVENT, useKeyBinding, type KeymapRow } from "./keymap";

function Chord({ chord }: { chord: string }) {
  return (
    <span className="kb-chord">
      {keyCaps(chord).map((cap, index) => (
        <kbd key={index} className="kb-cap">
          {cap}
        </kbd>
      ))}
    </span>
  );
}

function Row({ row }: { row: KeymapRow }) {
  const chords = displayChords(row);
  return (
    <div className="kb-row">
      <dt className="kb-keys">
        {chords.map((chord, index) => (
          <Fragment key={chord}>
            {index > 0 ? <span className="kb-or">or</span> : null}
            <Chord chord={chord} />
          </Fragment>
        ))}
      </dt>
      <dd className="kb-label">
        {row.label}
        {row.when ? <span className="kb-when">{row.when}</span> : null}
      </dd>
    </div>
  );
}

/** The list of every shortcut, grouped by scope; "?" toggles it and Escape closes it. */
export function KeyboardShortcutsDialog() {
  const [open, setOpen] = useState(false);
  useKeyBinding("app.shortcuts", () => setOpen((shown) => !shown));
  useEscapeLayer(open, () => setOpen(false));
  useEffect(() => {
    const show = () => setOpen(true);
    window.addEventListener(SHORTCUTS_EVENT, show);
    return () => window.removeEventListener(SHORTCUTS_EVENT, show);
  }, []);
  if (!open) return null;

  const groups = SCOPES.map(({ scope, title }) => ({ title, rows: KEYMAP.filter((row) => row.scope === scope) })).filter(
    (group) => group.rows.length > 0,
  );
  return (
    <div className="sw-widgets kb-backdrop" role="presentation" onMouseDown={() => setOpen(false)}>
      <div
        className="kb-sheet"
        role="dialog"
        aria-modal="true"
        aria-label="Keyboard shortcuts"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <header className="kb-head">
          <h2 className="kb-title">Keyboard shortcuts</h2>
          <button type="button" className="kb-close" aria-label="Close" title="Close" onClick={() => setOpen(false)}>
            <Chord chord={findBinding("dismiss").combo} />
          </button>
        </header>
        <div className="kb-groups">
          {groups.map((group) => (
            <section key={group.title} className="kb-group">
              <h3 className="kb-group-title">{group.title}</h3>
              <dl className="kb-rows">
                {group.rows.map((row) => (
                  <Row key={row.id} row={row} />
                ))}
              </dl>
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
