// Dragged parts of cells and the page-wide registry of places that accept them. What a drop does
// is the target's business; the drag only finds the target under the pointer.
import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";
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

function targetIdAt(element: Element | null): string | null {
  return element?.closest("[data-part-drop]")?.getAttribute("data-part-drop") ?? null;
}

/** The target whose `data-part-drop` element holds the given element, if it is registered. */
export function partTargetAt(element: Element | null): DropTarget | null {
  const id = targetIdAt(element);
  return id ? (targets.get(id)?.current ?? null) : null;
}

const START_DISTANCE = 4;

export function dragHint(drag: PartDrag): string {
  if (drag.make) return "Drop between cells to add it here";
  if (drag.becomes) return `Drop between cells for a ${drag.becomes} cell, or into the message`;
  return "Drop into the message";
}

function makeGhost(drag: PartDrag): HTMLElement {
  const ghost = document.createElement("div");
  ghost.className = "part-drag-ghost";
  Object.assign(ghost.style, {
    position: "fixed",
    top: "0",
    left: "0",
    zIndex: "10000",
    pointerEvents: "none",
    maxWidth: "260px",
  });
  // Names come from cells and providers: set as text, never as markup.
  const name = document.createElement("strong");
  name.textContent = drag.name;
  const hint = document.createElement("div");
  hint.className = "part-drag-hint";
  hint.textContent = dragHint(drag);
  ghost.append(name, hint);
  document.body.append(ghost);
  return ghost;
}

// The click that the browser sends after a drag's release belongs to the drag, not to what is under it.
function swallowNextClick(): void {
  const swallow = (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
  };
  window.addEventListener("click", swallow, { capture: true, once: true });
  setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
}

/** Runs a drag of a part from a pointer-down until the pointer is released or the drag is cancelled. */
export function startPartDrag(event: ReactPointerEvent<Element> | PointerEvent, drag: PartDrag): void {
  if (event.button !== 0) return;
  event.stopPropagation();
  const element = event.currentTarget as HTMLElement | null;
  if (!element) return;
  const pointerId = event.pointerId;
  const startX = event.clientX;
  const startY = event.clientY;
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // Without capture the drag still follows moves over the element.
  }
  let ghost: HTMLElement | null = null;
  let current: { id: string; entry: Entry } | null = null;

  const move = (e: PointerEvent) => {
    if (e.pointerId !== pointerId) return;
    if (!ghost) {
      if (Math.hypot(e.clientX - startX, e.clientY - startY) < START_DISTANCE) return;
      ghost = makeGhost(drag);
      document.body.setAttribute("data-part-dragging", "1");
    }
    ghost.style.transform = `translate(${e.clientX + 12}px, ${e.clientY + 10}px)`;
    const id = targetIdAt(document.elementFromPoint(e.clientX, e.clientY));
    const entry = id ? targets.get(id) : undefined;
    if (current && (!entry || current.id !== id)) {
      current.entry.current.leave();
      current = null;
    }
    if (id && entry) {
      current = { id, entry };
      entry.current.over(drag, e.clientX, e.clientY);
    }
  };
  const end = (e: PointerEvent, dropped: boolean) => {
    if (e.pointerId !== pointerId) return;
    element.removeEventListener("pointermove", move);
    element.removeEventListener("pointerup", up);
    element.removeEventListener("pointercancel", cancel);
    element.removeEventListener("lostpointercapture", cancel);
    document.removeEventListener("lostpointercapture", cancel);
    try {
      element.releasePointerCapture(pointerId);
    } catch {
      // Already released, or the element is gone.
    }
    const began = ghost !== null;
    ghost?.remove();
    ghost = null;
    document.body.removeAttribute("data-part-dragging");
    if (began) swallowNextClick();
    if (!current) return;
    if (began && dropped) current.entry.current.drop(drag, e.clientX, e.clientY);
    else current.entry.current.leave();
    current = null;
  };
  const up = (e: PointerEvent) => end(e, true);
  // A lost capture (the element went away mid-drag) ends the drag as a cancel would.
  const cancel = (e: PointerEvent) => end(e, false);
  element.addEventListener("pointermove", move);
  element.addEventListener("pointerup", up);
  element.addEventListener("pointercancel", cancel);
  element.addEventListener("lostpointercapture", cancel);
  document.addEventListener("lostpointercapture", cancel);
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
