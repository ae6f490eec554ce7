import type { Cell } from "../lib/types";
import type { Anchor } from "./anchors";
import { CELL_SIZES, type CellSize } from "./cellSize";

export type WidgetTileProps = {
  asset: Cell;
  size: CellSize;
  onClick?: () => void;
  dragHandleProps?: React.HTMLAttributes<HTMLDivElement>;
  selected?: boolean;
  readOnly?: boolean;
  selectMode?: boolean;
  anchors?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
};

export function WidgetTile({ asset, size, onClick, dragHandleProps }: WidgetTileProps) {
  const span = CELL_SIZES[size];
  return (
    <div {...dragHandleProps} className={`wt wt-${size}`} data-asset-id={asset.id} style={{ "--cols": span.cols, "--rows": span.rows } as React.CSSProperties}>
      <div className="wt-surface" role="button" tabIndex={0} onClick={onClick}>
        <div className="wt-name">{asset.name}</div>
      </div>
    </div>
  );
}
