import type { Cell } from "../lib/types";
import type { Anchor } from "./anchors";
import type { CellMenuActions } from "./CellMenu";
import { CellTile } from "./CellTile";
import type { CellSize } from "./cellSize";
import { cellSizeOf } from "./cellSize";
import type { CellPart } from "./partDrop";
import { initialTileOrder } from "./tileOrder";

export type CellDrop = { asset: Cell; index: number; order: string[] };
export type PartDrop = { part: CellPart; index: number; order: string[] };

export type CellGridProps = {
  assets: Cell[];
  sceneId?: string | null;
  onOrderChange?: (ids: string[]) => void;
  onSelect: (cell: Cell) => void;
  onResize?: (cell: Cell, size: CellSize) => void;
  menuFor?: (cell: Cell) => CellMenuActions;
  layerZone?: string;
  onDropCell?: (drop: CellDrop) => void;
  onDropPart?: (drop: PartDrop) => void;
  emptyLabel?: string;
  readOnly?: boolean;
  selection?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  onOpenSettings?: (cell: Cell) => void;
  turnedId?: string | null;
  onSettingsDone?: () => void;
  onSettingsChanged?: () => void;
  sharedLayout?: boolean;
};

export function CellGrid({ assets, sceneId, onSelect, menuFor, emptyLabel, readOnly }: CellGridProps) {
  const byId = new Map(assets.map((cell) => [cell.id, cell]));
  const order = initialTileOrder(assets);
  return (
    <div className={readOnly ? "widget-grid-wrap read-only" : "widget-grid-wrap"}>
      {assets.length === 0 && emptyLabel ? <div className="layer-empty">{emptyLabel}</div> : null}
      <div className="widget-grid">
        {order.map((id) => {
          const cell = byId.get(id)!;
          return (
            <div key={id} className="widget-slot" data-cell-slot={id}>
              <CellTile asset={cell} sceneId={sceneId} size={cellSizeOf(cell)} menuFor={menuFor} readOnly={readOnly} onClick={() => onSelect(cell)} />
            </div>
          );
        })}
      </div>
    </div>
  );
}
