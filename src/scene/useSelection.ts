import { useCallback, useEffect, useMemo, useState } from "react";
import { useDropTarget } from "../cells/partDrop";
import { focusSelection, toggleAnchor, type Anchor } from "./sceneModel";

/**
 * The cells and parts the person points at for the next message: shift-click toggles one, a part
 * dropped on the composer joins them, and a new scene starts with none.
 */
export function useSelection(sceneId: string, openCellId: string | null, acceptsDrops: boolean) {
  const [selection, setSelection] = useState<Anchor[]>([]);
  useEffect(() => setSelection([]), [sceneId]);
  const onToggleAnchor = useCallback((entry: Anchor) => setSelection((current) => toggleAnchor(current, entry)), []);
  const focus = useMemo(() => focusSelection(selection, openCellId), [selection, openCellId]);

  const [partOver, setPartOver] = useState(false);
  useDropTarget(acceptsDrops ? "composer" : null, {
    over: () => setPartOver(true),
    leave: () => setPartOver(false),
    drop: (part) => {
      setPartOver(false);
      if (part.make) return;
      const entry: Anchor = { asset_id: part.sourceId, anchor: `part[${part.ref}]`, title: part.name };
      setSelection((current) => (current.some((e) => e.asset_id === entry.asset_id && e.anchor === entry.anchor) ? current : toggleAnchor(current, entry)));
    },
  });

  return { selection, onToggleAnchor, focus, clear: () => setSelection([]), partOver };
}
