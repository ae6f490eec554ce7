import { useMemo, type HTMLAttributes } from "react";
import type { Cell } from "../lib/types";
import { CellSettings } from "./CellSettings";
import type { Anchor } from "../conversationModel/anchors";
import { CellContext } from "./CellContext";
import { CellMenu, type CellMenuActions } from "./CellMenu";
import type { CellSize } from "./cellSize";
import { CellTurn } from "./CellTurn";
import { useCellContextValue } from "./useCellContextValue";
import { WidgetTile } from "./WidgetTile";

export type CellTileProps = {
  asset: Cell;
  sceneId?: string | null;
  size: CellSize;
  onClick?: () => void;
  dragHandleProps?: HTMLAttributes<HTMLDivElement>;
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

/** A cell's tile where grids and cards place it: its face, its menu and its settings side. */
export function CellTile(props: CellTileProps) {
  const { asset, sceneId = null, size, menuFor, onSettingsDone, onSettingsChanged } = props;
  // An icon is too small to hold the settings side; its settings open in the sheet instead.
  const turned = props.turned === true && size !== "icon";
  const renderMenu = useMemo(
    () =>
      menuFor ? (cell: Cell, at: CellSize) => <CellMenu asset={cell} currentSize={at} actions={menuFor(cell)} variant="tile" /> : undefined,
    [menuFor],
  );
  const context = useCellContextValue(sceneId, renderMenu);
  return (
    <CellContext.Provider value={context}>
      <CellTurn
        turned={turned}
        front={
          <WidgetTile
            asset={asset}
            size={size}
            onClick={props.onClick}
            dragHandleProps={props.dragHandleProps}
            selected={props.selected}
            readOnly={props.readOnly}
            selectMode={props.selectMode}
            anchors={props.anchors}
            onToggleAnchor={props.onToggleAnchor}
          />
        }
        settings={() => (
          <CellSettings
            asset={asset}
            sceneId={sceneId ?? ""}
            actions={menuFor?.(asset)}
            open={turned}
            onChanged={onSettingsChanged}
            onDone={() => onSettingsDone?.()}
          />
        )}
      />
    </CellContext.Provider>
  );
}
