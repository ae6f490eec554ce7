import { useUpdater } from "../lib/updater";

/** The update status pill; it shows only while an update is ready or installing. */
export function UpdatePill() {
  const { state, restart } = useUpdater();
  if (state.phase !== "ready" && state.phase !== "installing") return null;
  return (
    <div className="update-pill" role="status">
      <span className="update-pill-dot" aria-hidden="true" />
      <span className="update-pill-text">
        {state.phase === "installing" ? `Installing ${state.version}…` : `Tovrel ${state.version} is ready`}
      </span>
      {state.phase === "ready" ? (
        <button type="button" className="update-pill-btn" onClick={restart}>
          Restart to update
        </button>
      ) : null}
    </div>
  );
}
