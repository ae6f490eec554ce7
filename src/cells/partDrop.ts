// Dragged parts of cells and the page-wide registry of places that accept them. What a drop does
// is the target's business; the drag only finds the target under the pointer.
import { useEffect, useRef } from "react";
import type { Cell } from "../lib/types";

export type PartDrag = {
  sourceId: string;
  sourceName: string;
  ref: string;
  name: string;
  becomes?: string | null;
  make?: () => Promise<Cell | null | undefined>;
};

export type DropTarget = {
  over: (drag: PartDrag, x: number, y: number) => void;
  leave: () => void;
  drop: (drag: PartDrag, x: number, y: number) => void;
};

type Entry = { current: DropTarget };
const targets = new Map<string, Entry>();

/** The service's key of a part: the source cell, "/", then the reference with %, ?, # and blanks encoded. */
export function partKey(drag: Pick<PartDrag, "sourceId" | "ref">): string {
  return `${drag.sourceId}/${drag.ref.replace(/[%?#\s]/gu, (char) => encodeURIComponent(char))}`;
}

/** The target whose `data-part-drop` element holds the given element, if it is registered. */
export function partTargetAt(element: Element | null): DropTarget | null {
  const id = element?.closest("[data-part-drop]")?.getAttribute("data-part-drop");
  return id ? (targets.get(id)?.current ?? null) : null;
}

export function useDropTarget(id: string | null, handlers: DropTarget): void {
  const entry = useRef<Entry>({ current: handlers });
  entry.current.current = handlers;
  useEffect(() => {
    if (id === null) return;
    const mine = entry.current;
    targets.set(id, mine);
    return () => {
      if (targets.get(id) === mine) targets.delete(id);
    };
  }, [id]);
}
