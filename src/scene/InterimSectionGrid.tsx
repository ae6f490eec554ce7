import { useState, type DragEvent } from "react";
import { usePartDropTarget, type CellPart } from "../cells/partDrop";
import { initialTileOrder } from "../cells/tileOrder";
import type { Cell } from "../lib/types";
import type { Anchor } from "./sceneModel";

// The tiles of one layer section until the cell grid is built: each cell a tile that opens it,
// dragged within the section to reorder or into another section to move it there.

const CELL_TYPE = "application/x-tovrel-cell";

export type SectionDrop = { asset: Cell; index: number; order: string[] };
export type PartDrop = { part: CellPart; index: number; order: string[] };

export function InterimSectionGrid({
  assets,
  allAssets,
  layerZone,
  emptyLabel,
  onSelect,
  onOrderChange,
  onDropCell,
  onDropPart,
  onToggleAnchor,
}: {
  assets: Cell[];
  allAssets: Cell[];
  layerZone: string;
  emptyLabel?: string;
  onSelect: (cell: Cell) => void;
  onOrderChange: (ids: string[]) => void;
  onDropCell: (drop: SectionDrop) => void;
  onDropPart: (drop: PartDrop) => void;
  onToggleAnchor: (anchor: Anchor) => void;
}) {
  const [over, setOver] = useState(false);
  const order = initialTileOrder(assets);
  const byId = new Map(assets.map((cell) => [cell.id, cell]));
  usePartDropTarget(`grid:${layerZone}`, {
    over: () => setOver(true),
    leave: () => setOver(false),
    drop: (part) => {
      setOver(false);
      onDropPart({ part, index: order.length, order });
    },
  });

  const dropAt = (event: DragEvent, index: number) => {
    event.preventDefault();
    event.stopPropagation();
    setOver(false);
    const id = event.dataTransfer.getData(CELL_TYPE);
    const cell = allAssets.find((candidate) => candidate.id === id);
    if (!cell) return;
    if (byId.has(id)) {
      const rest = order.filter((other) => other !== id);
      rest.splice(Math.min(index, rest.length), 0, id);
      onOrderChange(rest);
    } else onDropCell({ asset: cell, index, order });
  };

  return (
    <div
      className={over ? "cell-grid interim-grid is-over" : "cell-grid interim-grid"}
      data-layer-zone={layerZone}
      data-part-drop={`grid:${layerZone}`}
      onDragOver={(event) => {
        if (!event.dataTransfer.types.includes(CELL_TYPE)) return;
        event.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(event) => dropAt(event, order.length)}
    >
      {order.length === 0 && emptyLabel ? <p className="cell-grid-empty">{emptyLabel}</p> : null}
      {order.map((id, index) => {
        const cell = byId.get(id)!;
        return (
          <div
            key={id}
            className="interim-tile"
            data-cell-slot={id}
            data-asset-id={id}
            draggable
            onDragStart={(event) => {
              event.dataTransfer.setData(CELL_TYPE, id);
              event.dataTransfer.effectAllowed = "move";
            }}
            onDragOver={(event) => {
              if (event.dataTransfer.types.includes(CELL_TYPE)) event.preventDefault();
            }}
            onDrop={(event) => dropAt(event, index)}
          >
            <button
              type="button"
              className="interim-tile-open"
              onClick={(event) => (event.shiftKey ? onToggleAnchor({ asset_id: id }) : onSelect(cell))}
            >
              {cell.name || "Untitled"}
            </button>
          </div>
        );
      })}
    </div>
  );
}
