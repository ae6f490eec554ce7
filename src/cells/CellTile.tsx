import type { Cell } from "../lib/types";
import type { Anchor } from "./anchors";
import type { CellMenuActions } from "./CellMenu";
import type { CellSize } from "./cellSize";
import { WidgetTile } from "./WidgetTile";

export type CellTileProps = {
  asset: Cell;
  sceneId?: string | null;
  size: CellSize;
  onClick?: () => void;
  dragHandleProps?: React.HTMLAttributes<HTMLDivElement>;
  selected?: boolean;
  menuFor?: (cell: Cell) => CellMenuActions;
  readOnly?: boolean;
  selectMode?: boolean;
  anchors?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  turned?: boolean;
  onSettingsDone?: () => void;
  onSettingsChanged?: () => void;
};

export function CellTile({ asset, size, onClick, dragHandleProps, selected, readOnly, selectMode, anchors, onToggleAnchor }: CellTileProps) {
  return (
    <WidgetTile
      asset={asset}
      size={size}
      onClick={onClick}
      dragHandleProps={dragHandleProps}
      selected={selected}
      readOnly={readOnly}
      selectMode={selectMode}
      anchors={anchors}
      onToggleAnchor={onToggleAnchor}
    />
  );
}
