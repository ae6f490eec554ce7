import { getServerBase, getSessionToken } from "../lib/server";
import { ActivityFeed } from "./ActivityFeed";

export type DockCell = { id: string; name: string };

export type HistoryDockProps = {
  sceneId: string;
  /** Whether the dock shows its history panel. */
  open: boolean;
  /** A job is open or being started in the dock. */
  hasJob: boolean;
  /** The cell open in the cell sheet, if any. */
  openCell: DockCell | null;
  /** The cell the dock itself was pointed at, if any. */
  cell: DockCell | null;
  onCell: (cell: DockCell | null) => void;
  onShowJob: () => void;
  onOpenJob: (jobId: string) => void;
  onClose: () => void;
};

export function HistoryDock({ sceneId, open, openCell, cell, onCell, onOpenJob, onClose }: HistoryDockProps) {
  if (!open) return null;
  const scoped = openCell ?? cell;
  return (
    <aside className="history-dock" aria-label="Scene history">
      <header className="history-dock-head">
        <span className="history-dock-title">{scoped ? scoped.name : "History"}</span>
        <button type="button" title="Hide history" aria-label="Hide history" onClick={onClose}>
          ×
        </button>
      </header>
      {scoped ? null : (
        <ActivityFeed
          serverBaseUrl={getServerBase()}
          authToken={getSessionToken()}
          sceneId={sceneId}
          layout="column"
          onOpenCell={(link) => onCell({ id: link.id, name: link.name })}
          onOpenJob={(jobId) => onOpenJob(jobId)}
        />
      )}
    </aside>
  );
}
