import type { Cell } from "../lib/types";
import type { Anchor } from "./anchors";
import type { CellMenuActions } from "./CellMenu";

/** What the scene page tells the sheet about the job column beside it. */
export type SheetConversation = { shown: boolean; hasJob: boolean; selected: number; show: () => void };

export type CellSheetProps = {
  asset: Cell | null;
  onClose: () => void;
  menuFor?: (cell: Cell) => CellMenuActions;
  selection?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  readOnly?: boolean;
  sceneId?: string | null;
  onNoteSaved?: () => void;
  onAssetChanged?: () => void;
  autoFocusNote?: boolean;
  onNoteExitEmpty?: () => void;
  onNoteContentChange?: (content: string, name: string) => void;
  conversation?: SheetConversation;
  turned?: boolean;
  onToggleSettings?: () => void;
  onSettingsChanged?: () => void;
};

export function CellSheet({ asset, onClose }: CellSheetProps) {
  if (!asset) return null;
  return (
    <aside className="asset-sheet asset-sheet-zoom open" role="dialog" aria-modal="true" aria-label={asset.name}>
      <header className="asset-sheet-head">
        <span className="asset-sheet-name">{asset.name}</span>
        <button type="button" className="asset-sheet-close" aria-label="Close" title="Close" onClick={onClose} />
      </header>
    </aside>
  );
}
