import { useEffect, useRef, useState } from "react";
import { cellsApi } from "../lib/api/cells";
import { errorText } from "../lib/apiFetch";
import type { Cell } from "../lib/types";
import {
  isEmptyReach,
  readReach,
  reachSentence,
  ReachSaver,
  type CellReach,
  type ReachEffect,
  type ReachIntent,
  type ReachOp,
  type ReachTarget,
} from "./reach";

export type CellReachPanelProps = { asset: Cell; sceneId: string };

const EFFECTS: { value: ReachEffect; label: string }[] = [
  { value: "off", label: "Off" },
  { value: "asks", label: "Asks" },
  { value: "runs", label: "Runs" },
];

function Condition({ op, editable, onSave }: { op: ReachOp; editable: boolean; onSave: (when: string) => void }) {
  const stored = op.when ?? "";
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [stored]);
  return (
    <div className="reach-condition">
      <label>
        Only when{" "}
        <input
          aria-label="Condition"
          placeholder="no limit"
          value={text}
          disabled={!editable}
          onChange={(event) => setText(event.target.value)}
          onBlur={() => {
            if (text !== stored) onSave(text);
          }}
        />
      </label>{" "}
      <span className="reach-muted">
        {text !== "" ? "otherwise it asks." : "No limit set."} Needs a linked person.
      </span>
    </div>
  );
}

function OpLine({ target, op, editable, push }: { target: ReachTarget; op: ReachOp; editable: boolean; push: (intent: ReachIntent) => void }) {
  const set = (change: { effect?: ReachEffect; when?: string }) => push({ kind: "set", target: target.value, path: op.path, change });
  const sub = op.noRuns ? op.noRuns : `${op.label}${op.inherited ? ` · set on ${op.inherited}` : ""}`;
  return (
    <div className="reach-op">
      <code>{op.path}</code>
      <div className="reach-small">{sub}</div>
      <div className="reach-segments" role="group" aria-label={op.path}>
        {EFFECTS.map(({ value, label }) => {
          const pressed = op.effect === value;
          const noRuns = value === "runs" && Boolean(op.noRuns);
          return (
            <button
              key={value}
              type="button"
              aria-pressed={pressed}
              className={pressed && value === "runs" ? "reach-segment pressed runs" : pressed ? "reach-segment pressed" : "reach-segment"}
              disabled={!editable || noRuns}
              title={noRuns ? (op.noRuns ?? undefined) : undefined}
              onClick={() => {
                if (!pressed) set({ effect: value });
              }}
            >
              {label}
            </button>
          );
        })}
      </div>
      {op.stale ? <div className="reach-stale">Changed since it was approved. It asks until you approve this version.</div> : null}
      {op.effect === "runs" && op.path.startsWith("actions/") ? <Condition op={op} editable={editable} onSave={(when) => set({ when })} /> : null}
    </div>
  );
}

function TargetRow({ target, editable, push }: { target: ReachTarget; editable: boolean; push: (intent: ReachIntent) => void }) {
  const runs = target.ops.some((op) => op.effect === "runs");
  const [open, setOpen] = useState(runs);
  return (
    <div className="reach-row reach-target">
      <button type="button" className="reach-target-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span className={open ? "reach-chevron open" : "reach-chevron"}>▶</span>{" "}
        <span className={target.broken ? "reach-name broken" : "reach-name"}>{target.name}</span>
        {target.address ? <code> {target.address}</code> : null}
        {runs ? <span className="reach-dot" title="Something here runs without asking" /> : null}
        <span className="reach-kind">{target.kind}</span>
      </button>
      {open ? (
        <div className="reach-target-body">
          {target.broken ? <p className="reach-muted">This was deleted, so it reads nothing.</p> : null}
          {target.ops.map((op) => (
            <OpLine key={op.path} target={target} op={op} editable={editable} push={push} />
          ))}
          {editable ? (
            <button type="button" className="reach-stop" onClick={() => push({ kind: "stop", target: target.value })}>
              Stop reading this
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

function AddControl({ view, push }: { view: CellReach; push: (intent: ReachIntent) => void }) {
  const [choice, setChoice] = useState("");
  return (
    <div className="reach-add">
      <select aria-label="Add something to read" value={choice} onChange={(event) => setChoice(event.target.value)}>
        <option value="">Add something to read…</option>
        {view.offers.map((offer) => (
          <option key={offer.value} value={offer.value} disabled={Boolean(offer.refuse)}>
            {offer.name} · {offer.refuse || offer.kind}
          </option>
        ))}
      </select>
      <button
        type="button"
        disabled={choice === ""}
        onClick={() => {
          push({ kind: "add", value: choice });
          setChoice("");
        }}
      >
        Add
      </button>
    </div>
  );
}

export function CellReachPanel({ asset, sceneId }: CellReachPanelProps) {
  const [view, setView] = useState<CellReach | null>(null);
  const [error, setError] = useState("");
  const saver = useRef<ReachSaver | null>(null);
  const cellId = asset.id;

  useEffect(() => {
    let current = true;
    setView(null);
    setError("");
    cellsApi
      .reach(sceneId, cellId)
      .then((answer) => {
        if (!current) return;
        const loaded = readReach(answer);
        saver.current = new ReachSaver(loaded, (body) => cellsApi.setReach(sceneId, cellId, body), setView, (failure) => setError(errorText(failure)));
        setView(loaded);
      })
      .catch(() => {
        // A view that cannot be had is simply not shown.
      });
    return () => {
      current = false;
      saver.current?.close();
      saver.current = null;
    };
  }, [sceneId, cellId]);

  if (!view || isEmptyReach(view)) return null;
  const push = (intent: ReachIntent) => {
    setError("");
    saver.current?.push(intent);
  };
  const hasBox = view.reads.length + view.slots.length + view.code.length + view.grants.length > 0;
  return (
    <section className="cell-reach">
      {view.limits || hasBox ? (
        <div className="reach-section">
          <h3 className="settings-label">What it can reach</h3>
          <p className="reach-sentence">{reachSentence(view)}</p>
          {view.limits ? <p className="reach-muted">Everyone in this group reads every answer, including people added later.</p> : null}
          {hasBox ? (
            <div className="reach-box">
              {view.reads.map((target) => (
                <TargetRow key={target.value} target={target} editable={view.editable} push={push} />
              ))}
              {view.slots.map((slot) => (
                <div key={slot.label} className="reach-row">
                  <span>{slot.label}</span>
                  <span className="reach-kind">{slot.name ?? "Not linked"}</span>
                </div>
              ))}
              {view.code.map((input) => (
                <div key={`${input.name}|${input.address}`} className="reach-row">
                  <span>{input.name}</span>
                  <code>{input.address}</code>
                </div>
              ))}
              {view.grants.map((grant) => (
                <div key={grant} className="reach-row">
                  <code>{grant}</code>
                  <span className="reach-kind">Runs without asking</span>
                </div>
              ))}
            </div>
          ) : null}
          {view.editable && view.offers.length > 0 ? <AddControl view={view} push={push} /> : null}
          {error ? (
            <p className="settings-error" role="alert">
              {error}
            </p>
          ) : null}
        </div>
      ) : null}
      {view.reachedBy.length > 0 ? (
        <div className="reach-section">
          <h3 className="settings-label">Reached by</h3>
          {view.reachedBy.map((entry) => (
            <div key={entry.id} className="reach-row">
              <span>{entry.name}</span>
              <span className="reach-kind">{entry.via}</span>
            </div>
          ))}
          {view.reachedBy.some((entry) => entry.via === "Reads") ? (
            <p className="reach-muted">Anyone in those groups can get this by asking Tovrel.</p>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
