import type { MouseEvent, PointerEvent } from "react";
import type { CellMenuActions } from "../cells/CellMenu";
import type { Cell } from "../lib/types";
import { useEscapeLayer } from "../ui/escapeLayers";

export type CellSettingsProps = {
  asset: Cell;
  actions?: CellMenuActions;
  sceneId: string;
  open: boolean;
  onChanged?: () => void;
  onDone: () => void;
};

const keepInside = (event: MouseEvent | PointerEvent) => event.stopPropagation();

// Stand-in for the cell's settings side until its own issue builds the sections: the bar and its
// "Done", and nothing behind it reacting to presses on this side.
export function CellSettings({ asset, open, onDone }: CellSettingsProps) {
  useEscapeLayer(open, onDone);
  return (
    <div className="cell-settings" aria-label={`${asset.name} settings`} onPointerDown={keepInside} onClick={keepInside}>
      <div className="cell-settings-bar">
        <span className="cell-settings-title">Settings</span>
        <button type="button" className="cell-settings-done" onClick={onDone}>
          Done
        </button>
      </div>
    </div>
  );
}
