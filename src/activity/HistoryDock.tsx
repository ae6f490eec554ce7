import { getServerBase, getSessionToken } from "../lib/server";
import { DockEdge } from "../ui/DockEdge";
import { useDockPresent } from "../ui/dockStore";
import { SheetCard } from "../ui/SheetCard";
import { ControlGlyph } from "../icons/controlIcons";
import { ActivityFeed } from "./ActivityFeed";
import { CellVersionHistory } from "./VersionHistory";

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

function HistoryBody({ sceneId, openCell, cell, onCell, onOpenJob }: HistoryDockProps) {
  const scoped = openCell ?? cell;
  if (scoped) {
    return (
      <CellVersionHistory
        key={scoped.id}
        asset={scoped}
        onOpenJob={onOpenJob}
        onUnscope={openCell ? undefined : () => onCell(null)}
      />
    );
  }
  return (
    <ActivityFeed
      serverBaseUrl={getServerBase()}
      authToken={getSessionToken()}
      sceneId={sceneId}
      layout="column"
      onOpenCell={(link) => onCell({ id: link.id, name: link.name })}
      onOpenJob={(jobId) => onOpenJob(jobId)}
    />
  );
}

export function HistoryDock(props: HistoryDockProps) {
  const { sceneId, open, hasJob, openCell, cell, onShowJob, onClose } = props;
  const docked = useDockPresent();
  const scoped = openCell ?? cell;
  const title = scoped ? scoped.name : "History";

  if (!docked) {
    return (
      <SheetCard item={open ? { id: `history-${sceneId}` } : null} size="list" title={title} onClose={onClose}>
        {() => <HistoryBody {...props} />}
      </SheetCard>
    );
  }
  return (
    <aside className={`history-dock docked-panel${open ? " open" : ""}`} aria-label="Scene history" hidden={!open}>
      <DockEdge open={open} onCollapse={onClose} />
      <header className="history-dock-head">
        {hasJob ? (
          <span className="history-dock-tabs" role="tablist">
            <button type="button" role="tab" aria-selected="true">
              History
            </button>
            <button type="button" role="tab" aria-selected="false" onClick={onShowJob}>
              Job
            </button>
          </span>
        ) : (
          <span className="history-dock-title">{title}</span>
        )}
        <button type="button" className="history-dock-close" title="Hide history" aria-label="Hide history" onClick={onClose}>
          <ControlGlyph name="close" />
        </button>
      </header>
      {open ? (
        <div className="history-dock-body">
          <HistoryBody {...props} />
        </div>
      ) : null}
    </aside>
  );
}
