import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from "react";
import { DOCK_COLLAPSE_BELOW, DOCK_MIN_WIDTH, dockStore, useDockWidth } from "./dockStore";

const STEP = 16;
const BIG_STEP = 64;

/** The draggable left edge of a docked panel; dragging it far enough to the right closes the panel. */
export function DockEdge({ open, onCollapse }: { open: boolean; onCollapse?: () => void }) {
  const { width, max } = useDockWidth();
  const drag = useRef<{ x: number; width: number; collapsing: boolean } | null>(null);

  useEffect(() => {
    if (open) dockStore.restoreStash();
  }, [open]);

  const end = (event: PointerEvent<HTMLDivElement>, mayCollapse: boolean) => {
    const state = drag.current;
    if (!state) return;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    document.body.classList.remove("dock-resizing", "dock-collapsing");
    if (mayCollapse && state.collapsing && onCollapse) {
      dockStore.stashWidth(state.width);
      onCollapse();
    } else dockStore.save();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? BIG_STEP : STEP;
    const target: Record<string, number> = {
      ArrowLeft: width + step,
      ArrowRight: width - step,
      Home: DOCK_MIN_WIDTH,
      End: max,
    };
    if (!(event.key in target)) return;
    event.preventDefault();
    dockStore.setWidth(target[event.key]);
    dockStore.save();
  };

  return (
    <div
      className="dock-edge"
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize panel"
      aria-valuemin={DOCK_MIN_WIDTH}
      aria-valuemax={max}
      aria-valuenow={width}
      tabIndex={0}
      onPointerDown={(event) => {
        drag.current = { x: event.clientX, width, collapsing: false };
        event.currentTarget.setPointerCapture?.(event.pointerId);
        document.body.classList.add("dock-resizing");
      }}
      onPointerMove={(event) => {
        const state = drag.current;
        if (!state) return;
        // The dock sits on the right: moving the edge left widens it.
        const candidate = state.width - (event.clientX - state.x);
        state.collapsing = candidate < DOCK_COLLAPSE_BELOW;
        document.body.classList.toggle("dock-collapsing", state.collapsing);
        if (!state.collapsing) dockStore.setWidth(candidate);
      }}
      onPointerUp={(event) => end(event, true)}
      onPointerCancel={(event) => end(event, false)}
      onDoubleClick={() => dockStore.reset()}
      onKeyDown={onKeyDown}
    />
  );
}
