import { useState } from "react";
import type { Cell } from "../lib/types";

/** The settings side: the open cell's sheet turns; a big tile turns in place; a small one opens. */
export function useSettingsSide(openCellId: string | null, openCell: (id: string) => void) {
  const [turnedTile, setTurnedTile] = useState<string | null>(null);
  const [turnedSheet, setTurnedSheet] = useState<string | null>(null);
  const openSettingsFor = (cell: Cell) => {
    if (openCellId === cell.id) setTurnedSheet((turned) => (turned === cell.id ? null : cell.id));
    else if (turnedTile === cell.id) setTurnedTile(null);
    else if ((cell.view_config?.widget_rows ?? 0) >= 4) setTurnedTile(cell.id);
    else {
      setTurnedTile(null);
      openCell(cell.id);
      // The sheet turns once it is open, so it opens on its front and then shows the turn.
      requestAnimationFrame(() => setTurnedSheet(cell.id));
    }
  };
  return { turnedTile, turnedSheet, openSettingsFor, tileDone: () => setTurnedTile(null), sheetBack: () => setTurnedSheet(null) };
}
