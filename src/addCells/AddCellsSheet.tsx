import { useEscapeLayer } from "../ui/escapeLayers";
import type { Cell } from "../lib/types";

export type AddCellsSheetProps = {
  open: boolean;
  initialProviderId?: string | null;
  orgId: string;
  sceneId: string;
  existingAssets: Cell[];
  onClose: () => void;
  docked?: boolean;
  onShowJob?: () => void;
  onAssetAdded: (cell: Cell) => void;
  onCreated: (cell: Cell) => void;
  onAssetRemoved: () => void;
};

// Stand-in until the add-cells sheet is built: it opens, says what it is for, and closes.
export function AddCellsSheet({ open, initialProviderId, onClose, docked, onShowJob }: AddCellsSheetProps) {
  useEscapeLayer(open, onClose);
  if (!open) return null;
  return (
    <section className={docked ? "add-cells-sheet docked" : "add-cells-sheet"} role="dialog" aria-label="Add to scene">
      <header>
        <h2>Add to scene</h2>
        {docked && onShowJob ? (
          <button type="button" onClick={onShowJob}>
            Job
          </button>
        ) : null}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </header>
      <p>{initialProviderId ? `Adding from ${initialProviderId}.` : "Cells from the world's providers are added here."}</p>
    </section>
  );
}
