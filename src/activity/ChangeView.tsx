import { useState } from "react";
import { diffLineText, lineDiff, MAX_HUNK_LINES, unchangedLines, type DiffResult } from "./lineDiff";
import { StoredView } from "./StoredView";
import { newestRef, useChangeSides, type CellChangeRef, type ChangeSides } from "./useChangeSides";
import { fieldsOf, restorePath, undoLayers, valueText, versionsFetch, viewOf, type VersionApi } from "./versions";

const COMPARED = [
  { key: "html", label: "Its view" },
  { key: "data", label: "Its value" },
  { key: "fn", label: "Its formula" },
] as const;

function fieldText(content: unknown, key: (typeof COMPARED)[number]["key"]): string | null {
  const value = fieldsOf(content)?.[key];
  return value === undefined || value === null ? null : valueText(value);
}

export type FieldDiff = { label: string; diff: DiffResult };

/** The fields whose text differs between the two sides, each with its line diff. */
export function compareFields(before: unknown, after: unknown): FieldDiff[] {
  const out: FieldDiff[] = [];
  for (const { key, label } of COMPARED) {
    const old = fieldText(before, key) ?? "";
    const now = fieldText(after, key) ?? "";
    if (old === now) continue;
    out.push({ label, diff: lineDiff(old, now) });
  }
  return out;
}

export function DiffView({ diff }: { diff: DiffResult }) {
  return (
    <div className="line-diff">
      {diff.hunks.map((hunk, index) => (
        <div className="line-diff-hunk" key={index}>
          {hunk.skipped > 0 ? <div className="line-diff-gap">{unchangedLines(hunk.skipped)}</div> : null}
          {hunk.lines.slice(0, MAX_HUNK_LINES).map((op, line) => (
            <div key={line} className={`line-diff-line line-diff-${op.kind}`}>
              {diffLineText(op)}
            </div>
          ))}
          {hunk.lines.length > MAX_HUNK_LINES ? (
            <div className="line-diff-gap">and {hunk.lines.length - MAX_HUNK_LINES} more lines</div>
          ) : null}
        </div>
      ))}
      {diff.trailing > 0 ? <div className="line-diff-gap">{unchangedLines(diff.trailing)}</div> : null}
    </div>
  );
}

type UndoState = "idle" | "confirm" | "busy" | "done";

export function UndoChange({ cell, api, sides, onChanged }: { cell: CellChangeRef; api: VersionApi; sides: ChangeSides; onChanged?: () => void }) {
  const [state, setState] = useState<UndoState>("idle");
  const [error, setError] = useState<string | null>(null);
  const [latest, setLatest] = useState<string | null>(sides.latest);
  const layers = undoLayers(sides.before, sides.after);
  if (layers.length === 0 || !cell.from) return null;
  if (state === "done") return <div className="undo-change undo-done">Undone. It came back as a new version, so this can be undone too.</div>;
  const changedSince = latest !== null && latest !== cell.to;

  const click = async () => {
    if (state === "idle") {
      setError(null);
      setState("confirm");
      return;
    }
    if (state !== "confirm") return;
    setState("busy");
    // The footer may have been drawn a while ago: undoing over a newer write takes it back too,
    // so a write that arrived meanwhile is shown before anything is sent.
    const fresh = await newestRef(api, cell.id);
    if (fresh !== null && fresh !== latest) {
      setLatest(fresh);
      setState("idle");
      return;
    }
    try {
      await versionsFetch(api, restorePath(cell.id), { method: "POST", body: JSON.stringify({ ref: cell.from, layers }) });
      setState("done");
      onChanged?.();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
      setState("idle");
    }
  };

  return (
    <div className="undo-change">
      <button type="button" className="undo-change-button" disabled={state === "busy"} onClick={() => void click()}>
        {state === "confirm" ? "Sure? Undo it" : state === "busy" ? "Undoing…" : "Undo this change"}
      </button>
      {error ? (
        <span className="undo-change-error" role="alert">
          {error}
        </span>
      ) : (
        <span className="undo-change-note">
          {changedSince ? "It changed again since: undoing also takes those later changes back." : "Brings back how it was just before."}
        </span>
      )}
    </div>
  );
}

type Tab = "Changes" | "Before" | "After" | "View";

export function CellChange({ cell, api, onChanged }: { cell: CellChangeRef; api: VersionApi; onChanged?: () => void }) {
  const sides = useChangeSides(api, cell);
  const [tab, setTab] = useState<Tab>("Changes");
  const hasView = (viewOf(sides.before) ?? "") !== "" || (viewOf(sides.after) ?? "") !== "";
  const tabs: Tab[] = !cell.from ? ["Changes", "View"] : ["Changes", "Before", "After"];
  const ready = !sides.loading && !sides.error;

  let body;
  if (sides.loading) body = <p className="cell-change-status">Reading both versions…</p>;
  else if (sides.error) body = <p className="cell-change-status">{sides.error}</p>;
  else if (tab === "Changes" || !hasView) {
    const diffs = compareFields(sides.before, sides.after);
    body =
      diffs.length === 0 ? (
        <p className="cell-change-status">Nothing a view, value or formula holds changed here.</p>
      ) : (
        diffs.map((field) => (
          <div className="cell-change-field" key={field.label}>
            {diffs.length > 1 ? <div className="cell-change-label">{field.label}</div> : null}
            <DiffView diff={field.diff} />
          </div>
        ))
      );
  } else {
    const view = viewOf(tab === "Before" ? sides.before : sides.after) ?? "";
    body = view ? <StoredView html={view} title="The view as it looked" /> : <p className="cell-change-status">No view on this side.</p>;
  }

  return (
    <section className="cell-change" aria-label={cell.name}>
      <header className="cell-change-head">
        <span className="cell-change-name">{cell.name}</span>
        {ready && hasView ? (
          <span className="cell-change-tabs" role="tablist">
            {tabs.map((name) => (
              <button key={name} type="button" role="tab" aria-selected={tab === name} onClick={() => setTab(name)}>
                {name}
              </button>
            ))}
          </span>
        ) : null}
      </header>
      {body}
      {cell.from && ready ? <UndoChange key={`${sides.latest}`} cell={cell} api={api} sides={sides} onChanged={onChanged} /> : null}
    </section>
  );
}

export function ChangeView({ entry, api, onChanged }: { entry: { cells?: CellChangeRef[] | null }; api: VersionApi; onChanged?: () => void }) {
  const cells = (Array.isArray(entry.cells) ? entry.cells : []).filter((cell) => cell && cell.to);
  if (cells.length === 0) return <p className="change-view-empty">Nothing here to compare.</p>;
  return (
    <div className="change-view">
      {cells.slice(0, 4).map((cell) => (
        <CellChange key={cell.id} cell={cell} api={api} onChanged={onChanged} />
      ))}
      {cells.length > 4 ? <p className="change-view-more">and {cells.length - 4} more cells</p> : null}
    </div>
  );
}
