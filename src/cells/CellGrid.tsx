import { memo, startTransition, useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from "react";
import { createPortal } from "react-dom";
import type { Cell } from "../lib/types";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useContextKeyBinding, useShiftHeldAttribute, type KeyContext } from "../ui/keymap";
import { useToast } from "../ui/ToastHost";
import type { Anchor } from "../conversationModel/anchors";
import type { CellMenuActions } from "./CellMenu";
import { CellTile } from "./CellTile";
import { CELL_SIZES, cellSizeOf, sizeForSpan, type CellSize } from "./cellSize";
import { autoScrollDelta, dropIndexAt, resizeSpan } from "./gridGeometry";
import { layerZoneAt, useLayerZone, type ZoneHandlers, type ZoneItem } from "./layerZones";
import { columnWidth, gridColumnsFor, gridHeight, GRID_COLUMNS, packGrid, placementBox, type PackItem, type Placement } from "./packGrid";
import { useDropTarget, type PartDrag } from "./partDrop";
import { heldTileOf, holdTile, installPointerTracker, releaseHeldTile, subscribeHeldTile, tileUnderPointer } from "./pointerTracker";
import { iconsLast, initialTileOrder, moveInOrder, sameOrder, stableDomOrder, type MoveDirection } from "./tileOrder";
import { TileGlyph } from "./TileGlyph";

export type CellDrop = { asset: Cell; index: number; order: string[] };
export type PartDrop = { part: PartDrag; index: number; order: string[] };

export type CellGridProps = {
  assets: Cell[];
  sceneId?: string | null;
  onOrderChange?: (ids: string[]) => void;
  onSelect: (cell: Cell) => void;
  onResize?: (cell: Cell, size: CellSize) => void;
  menuFor?: (cell: Cell) => CellMenuActions;
  layerZone?: string;
  onDropCell?: (drop: CellDrop) => void;
  onDropPart?: (drop: PartDrop) => void;
  emptyLabel?: string;
  readOnly?: boolean;
  selection?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  onOpenSettings?: (cell: Cell) => void;
  turnedId?: string | null;
  onSettingsDone?: () => void;
  onSettingsChanged?: () => void;
  sharedLayout?: boolean;
};

type DragState = {
  id: string;
  pointerId: number;
  liveX: number;
  liveY: number;
  clientX: number;
  clientY: number;
  didMove: boolean;
  over: { zone: string; handlers: ZoneHandlers } | null;
  parked: Placement | null;
  armed: boolean;
  startX: number;
  startY: number;
  mouse: boolean;
  touchTimer?: ReturnType<typeof setTimeout>;
};
type Resize = { id: string; size: CellSize; originX: number; originY: number };
type Gap = { index: number; cols: number; rows: number };

const GAP_ID = "__gap__";
const MOVE_START = 6;
const TOUCH_HOLD_MS = 350;
const TOUCH_SLOP = 8;
const ENTERING_MS = 380;
const COMMIT_MS = 700;
const FLASH_MS = 750;
const NUDGE_MS = 160;
const SCROLL_TICK_MS = 16;
const SHARED_MOVE_KEY = "tovrel.note.sharedLayoutMove";
const DIGIT_SIZES: Record<string, CellSize> = { "1": "small", "2": "medium", "3": "large", "4": "xlarge" };
const SIZE_WORDS: Record<string, string> = { small: "Small", medium: "Medium", large: "Large", xlarge: "Extra large" };
const NUDGES: Record<MoveDirection, string> = { left: "-6px 0", right: "6px 0", up: "0 -6px", down: "0 6px" };
const ARROWS: Record<string, MoveDirection> = { arrowleft: "left", arrowright: "right", arrowup: "up", arrowdown: "down" };

function scrollParent(element: Element | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

function nudge(grid: HTMLElement | null, id: string, direction: MoveDirection): void {
  const slot = grid?.querySelector<HTMLElement>(`[data-cell-slot="${CSS.escape(id)}"]`);
  slot?.animate?.([{ translate: "0 0" }, { translate: NUDGES[direction] }, { translate: "0 0" }], { duration: NUDGE_MS, easing: "ease-out" });
}

/** Ids that joined the list lately, each batch for its own short while. */
function useEnteringIds(ids: string[]): Set<string> {
  const [entering, setEntering] = useState<Set<string>>(new Set());
  const previous = useRef<string[] | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const before = previous.current;
    previous.current = ids;
    if (before === null) return;
    const known = new Set(before);
    const added = ids.filter((id) => !known.has(id));
    if (added.length === 0) return;
    setEntering((was) => new Set([...was, ...added]));
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setEntering((was) => new Set([...was].filter((id) => !added.includes(id))));
    }, ENTERING_MS);
    timers.current.add(timer);
  }, [ids]);
  useEffect(() => {
    const all = timers.current;
    return () => all.forEach(clearTimeout);
  }, []);
  return entering;
}

export function CellGrid(props: CellGridProps) {
  const { assets, sceneId, onOrderChange, onSelect, onResize, menuFor, layerZone, onDropCell, onDropPart, emptyLabel, readOnly = false } = props;
  const { selection = [], onToggleAnchor, onOpenSettings, turnedId, onSettingsDone, onSettingsChanged, sharedLayout = false } = props;
  const toast = useToast();
  const root = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [columns, setColumns] = useState(GRID_COLUMNS);
  const [, setTick] = useState(0);
  const frame = useRef<number | null>(null);
  const rerender = useCallback(() => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      setTick((n) => n + 1);
    });
  }, []);
  useEffect(() => () => void (frame.current !== null && cancelAnimationFrame(frame.current)), []);
  useShiftHeldAttribute();

  // Measuring.
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const measure = () => {
      const box = element.getBoundingClientRect().width || element.clientWidth;
      const next = Math.floor(box + 0.5);
      setWidth((was) => (was === next ? was : next));
      setColumns((was) => (was === gridColumnsFor(next) ? was : gridColumnsFor(next)));
    };
    measure();
    const again = requestAnimationFrame(measure);
    if (typeof ResizeObserver === "undefined") {
      window.addEventListener("resize", measure);
      return () => {
        cancelAnimationFrame(again);
        window.removeEventListener("resize", measure);
      };
    }
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => {
      cancelAnimationFrame(again);
      observer.disconnect();
    };
  }, []);

  // Order.
  const byId = useMemo(() => new Map(assets.map((cell) => [cell.id, cell])), [assets]);
  const baseOrder = useMemo(() => initialTileOrder(assets), [assets]);
  const [order, setOrder] = useState<string[]>(baseOrder);
  const lastBase = useRef(baseOrder);
  const drag = useRef<DragState | null>(null);
  const chip = useRef<HTMLDivElement>(null);
  const moveWaiting = useRef(false);
  if (!sameOrder(lastBase.current, baseOrder)) {
    lastBase.current = baseOrder;
    if (drag.current || moveWaiting.current) {
      const present = new Set(baseOrder);
      const kept = order.filter((id) => present.has(id));
      const keptSet = new Set(kept);
      setOrder(kept.concat(baseOrder.filter((id) => !keptSet.has(id))));
    } else setOrder(baseOrder);
  }
  const effective = useMemo(() => iconsLast(order, byId), [order, byId]);

  const [away, setAway] = useState(false);
  const [resize, setResize] = useState<Resize | null>(null);
  const [gap, setGap] = useState<Gap | null>(null);
  const entering = useEnteringIds(useMemo(() => assets.map((cell) => cell.id), [assets]));

  // Layout.
  const draggingId = drag.current?.id ?? null;
  const items: PackItem[] = effective
    .filter((id) => !(away && id === draggingId))
    .map((id) => {
      const size = resize?.id === id ? resize.size : cellSizeOf(byId.get(id)!);
      return { id, ...CELL_SIZES[size], isIcon: size === "icon" };
    });
  if (gap) items.splice(Math.min(gap.index, items.length), 0, { id: GAP_ID, cols: gap.cols, rows: gap.rows, isIcon: false });
  const placements = packGrid(items, columns);
  const placementOf = new Map(placements.map((p) => [p.id, p]));
  const cw = columnWidth(width, columns);
  const domOrder = useRef<string[]>([]);
  domOrder.current = stableDomOrder(domOrder.current, effective);
  const latest = useRef({ placements, effective, columns, cw, gap });
  latest.current = { placements, effective, columns, cw, gap };

  const hitTest = (x: number, y: number, leaveOut: string, fallback: number | null) => {
    const box = root.current?.getBoundingClientRect();
    if (!box) return null;
    const now = latest.current;
    return dropIndexAt(x - box.left, y - box.top, now.placements, now.effective, now.columns, now.cw, leaveOut, fallback);
  };
  const indexFromOutside = (x: number, y: number) => {
    const now = latest.current;
    const hit = hitTest(x, y, GAP_ID, now.gap?.index ?? null);
    if (hit !== null) return hit;
    const firstIcon = now.effective.findIndex((id) => cellSizeOf(byId.get(id)!) === "icon");
    return firstIcon >= 0 ? firstIcon : now.effective.length;
  };

  // Drops from outside.
  useLayerZone(readOnly || !onDropCell ? null : layerZone, {
    over: (item: ZoneItem, x, y) => setGap({ index: indexFromOutside(x, y), cols: item.cols, rows: item.rows }),
    leave: () => setGap(null),
    drop: (item, x, y) => {
      const index = indexFromOutside(x, y);
      setGap(null);
      onDropCell?.({ asset: item.asset, index, order: latest.current.effective });
    },
  });
  const ownId = useId();
  const partId = layerZone ? `grid:${layerZone}` : `grid-${ownId}`;
  useDropTarget(readOnly || !onDropPart ? null : partId, {
    over: (part, x, y) => {
      if (part.becomes) setGap({ index: indexFromOutside(x, y), cols: 4, rows: 2 });
    },
    leave: () => setGap(null),
    drop: (part, x, y) => {
      const index = indexFromOutside(x, y);
      setGap(null);
      if (part.becomes) onDropPart?.({ part, index, order: latest.current.effective });
    },
  });

  // Keyboard.
  const keys = useTileKeys({
    grid: root,
    enabled: !readOnly,
    order: effective,
    setOrder,
    byId,
    columns,
    moveWaiting,
    onOrderChange,
    onResize,
    onSelect,
    onOpenSettings,
    sharedLayout,
    toast,
  });

  // Dragging a tile.
  const scrollTimer = useRef<ReturnType<typeof setInterval> | null>(null);
  const stopScrolling = () => {
    if (scrollTimer.current !== null) clearInterval(scrollTimer.current);
    scrollTimer.current = null;
  };
  useEffect(() => stopScrolling, []);
  // No text is selected while a tile is dragged: what the press began to select goes, and whatever
  // the page would select on its way is let go as it comes.
  const selectionGuard = useRef<(() => void) | null>(null);
  const stopSelectionGuard = () => {
    if (selectionGuard.current) document.removeEventListener("selectionchange", selectionGuard.current);
    selectionGuard.current = null;
  };
  const startSelectionGuard = () => {
    stopSelectionGuard();
    const letGo = () => {
      const selection = document.getSelection();
      if (selection && !selection.isCollapsed) selection.removeAllRanges();
    };
    letGo();
    selectionGuard.current = letGo;
    document.addEventListener("selectionchange", letGo);
  };
  useEffect(() => stopSelectionGuard, []);
  const startScrolling = () => {
    if (scrollTimer.current !== null) return;
    const container = scrollParent(root.current);
    if (!container) return;
    scrollTimer.current = setInterval(() => {
      const state = drag.current;
      if (!state?.didMove) return;
      const box = container.getBoundingClientRect();
      const delta = autoScrollDelta(state.clientY, box.top, box.bottom);
      if (delta !== 0) container.scrollTop += delta;
    }, SCROLL_TICK_MS);
  };

  const finishDrag = (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
    const state = drag.current;
    if (!state || state.pointerId !== event.pointerId) return;
    clearTimeout(state.touchTimer);
    stopScrolling();
    event.currentTarget.removeAttribute("data-layer-dragging");
    stopSelectionGuard();
    drag.current = null;
    setAway(false);
    try {
      event.currentTarget.releasePointerCapture(event.pointerId);
    } catch {
      // already released
    }
    if (state.didMove) {
      if (state.over && event.type === "pointerup") {
        state.over.handlers.drop({ asset: cell, ...CELL_SIZES[cellSizeOf(cell)] }, event.clientX, event.clientY);
      } else {
        state.over?.handlers.leave();
        // The tiles already stand where they were dropped; the scene taking the new order draws
        // every tile again, which on a large scene must not hold up the frame of the drop.
        startTransition(() => onOrderChange?.(iconsLast(order, byId)));
      }
      rerender();
      return;
    }
    if (event.type !== "pointerup") return;
    if (event.shiftKey && onToggleAnchor) {
      const at = document.elementFromPoint(event.clientX, event.clientY)?.closest("[data-anchor]")?.getAttribute("data-anchor");
      onToggleAnchor(at ? { asset_id: cell.id, anchor: at } : { asset_id: cell.id });
    } else onSelect(cell);
  };

  const slotHandlers = {
    onPointerDown: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
      releaseHeldTile();
      keys.commit();
      if (readOnly) return;
      if ((event.target as Element).closest("a[href]") || event.button !== 0) return;
      const box = root.current!.getBoundingClientRect();
      const touch = event.pointerType === "touch";
      const state: DragState = {
        id: cell.id,
        pointerId: event.pointerId,
        liveX: event.clientX - box.left,
        liveY: event.clientY - box.top,
        clientX: event.clientX,
        clientY: event.clientY,
        didMove: false,
        over: null,
        parked: null,
        armed: !touch,
        startX: event.clientX,
        startY: event.clientY,
        mouse: event.pointerType === "mouse",
      };
      drag.current = state;
      const slot = event.currentTarget;
      const capture = () => {
        try {
          slot.setPointerCapture(state.pointerId);
        } catch {
          // the pointer may be gone already
        }
      };
      if (touch) {
        state.touchTimer = setTimeout(() => {
          if (drag.current !== state || state.armed) return;
          state.armed = true;
          capture();
          rerender();
        }, TOUCH_HOLD_MS);
      } else capture();
    },
    onPointerMove: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
      const state = drag.current;
      if (!state || state.pointerId !== event.pointerId) return;
      if (!state.armed) {
        if (Math.hypot(event.clientX - state.startX, event.clientY - state.startY) > TOUCH_SLOP) {
          clearTimeout(state.touchTimer);
          drag.current = null;
        }
        return;
      }
      const box = root.current!.getBoundingClientRect();
      const x = event.clientX - box.left;
      const y = event.clientY - box.top;
      const step = Math.hypot(x - state.liveX, y - state.liveY);
      state.liveX = x;
      state.liveY = y;
      state.clientX = event.clientX;
      state.clientY = event.clientY;
      if (!state.didMove) {
        if (step < MOVE_START) return;
        state.didMove = true;
        // The drag look goes on the slot that holds the pointer, not on the page: the browser takes
        // the cursor and the text selection of a captured pointer from its capturing element, and an
        // inherited change on the body would restyle every element of a large scene.
        event.currentTarget.setAttribute("data-layer-dragging", "1");
        startSelectionGuard();
        startScrolling();
        // The tile turns into its placing look and the chip appears: the one render a move
        // needs. Later moves only carry the chip, which the grid leaves to the element itself.
        rerender();
      } else if (chip.current) chip.current.style.transform = chipTransform(state);
      const zone = layerZoneAt(event.clientX, event.clientY, layerZone);
      if (zone?.zone !== state.over?.zone) {
        state.over?.handlers.leave();
        if (zone && !state.over) state.parked = placementOf.get(state.id) ?? null;
        state.over = zone;
        setAway(zone !== null);
      }
      if (zone) {
        zone.handlers.over({ asset: cell, ...CELL_SIZES[cellSizeOf(cell)] }, event.clientX, event.clientY);
        return;
      }
      const now = latest.current;
      const current = now.effective.indexOf(state.id);
      const next = hitTest(event.clientX, event.clientY, state.id, current);
      if (next === null || next === current) return;
      const without = now.effective.filter((id) => id !== state.id);
      without.splice(next, 0, state.id);
      setOrder(iconsLast(without, byId));
    },
    onPointerUp: finishDrag,
    onPointerCancel: finishDrag,
  };

  // Resizing.
  const gripHandlers = {
    onPointerDown: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
      event.stopPropagation();
      event.currentTarget.setPointerCapture?.(event.pointerId);
      const placed = placementOf.get(cell.id);
      const box = placed ? placementBox(placed, cw) : { left: 0, top: 0 };
      setResize({ id: cell.id, size: cellSizeOf(cell), originX: box.left, originY: box.top });
    },
    onPointerMove: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
      if (!resize || resize.id !== cell.id || !(cw > 0)) return;
      const box = root.current!.getBoundingClientRect();
      const span = resizeSpan(event.clientX - box.left - resize.originX, event.clientY - box.top - resize.originY, columns, cw);
      if (span.size !== resize.size) setResize({ ...resize, size: span.size });
    },
    onPointerUp: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => endResize(event, cell),
    onPointerCancel: (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => endResize(event, cell),
  };
  const endResize = (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => {
    if (!resize || resize.id !== cell.id) return;
    try {
      event.currentTarget.releasePointerCapture(event.pointerId);
    } catch {
      // already released
    }
    setResize(null);
    if (resize.size !== cellSizeOf(cell)) onResize?.(cell, resize.size);
  };

  // Slots keep the same handlers for their whole life, so a render of the grid redraws only the
  // slots whose own props changed; the handlers reach this render's state through the ref.
  const handlers = useRef({ slotHandlers, gripHandlers, select: (cell: Cell) => void (!drag.current?.didMove && onSelect(cell)) });
  handlers.current = { slotHandlers, gripHandlers, select: (cell: Cell) => void (!drag.current?.didMove && onSelect(cell)) };
  const events = useMemo<SlotEvents>(() => slotEvents(handlers), []);
  const anchorsById = useMemo(() => {
    const grouped = new Map<string, Anchor[]>();
    for (const entry of selection) grouped.set(entry.asset_id, [...(grouped.get(entry.asset_id) ?? []), entry]);
    return grouped;
  }, [selection]);

  const dragging = drag.current;
  const chipCell = dragging?.armed && dragging.didMove ? byId.get(dragging.id) : undefined;
  const gapPlacement = placementOf.get(GAP_ID);
  const height = gridHeight(placements);

  return (
    <div
      ref={root}
      className={readOnly ? "widget-grid-wrap read-only" : "widget-grid-wrap"}
      data-layer-zone={layerZone}
      data-part-drop={readOnly || !onDropPart ? undefined : partId}
      // A mouse never pans, and the touch action a grid sets is inherited by every tile below it.
      style={dragging?.armed && !dragging.mouse && !readOnly ? { touchAction: "none" } : undefined}
    >
      {assets.length === 0 && !gap && emptyLabel ? <div className="layer-empty">{emptyLabel}</div> : null}
      <div className="widget-grid" style={{ position: "relative", height }}>
        {domOrder.current.map((id) => {
          const cell = byId.get(id);
          const parked = away && dragging?.id === id ? dragging.parked : null;
          const placed = placementOf.get(id) ?? parked;
          if (!cell || !placed) return null;
          const box = placementBox(placed, cw);
          const classes = [
            "widget-slot",
            dragging?.id === id && dragging.didMove ? "placing" : "",
            parked ? "away" : "",
            resize?.id === id ? "resizing" : "",
            entering.has(id) ? "entering" : "",
            keys.held === id ? "held" : "",
          ].filter(Boolean);
          return (
            <GridSlot
              key={id}
              cell={cell}
              className={classes.join(" ")}
              left={box.left}
              top={box.top}
              width={box.width}
              height={box.height}
              cols={placed.cols}
              rows={placed.rows}
              resizing={resize?.id === id}
              flash={keys.flash?.id === id ? keys.flash : null}
              events={events}
              grip={Boolean(onResize) && !readOnly}
              sceneId={sceneId}
              menuFor={menuFor}
              readOnly={readOnly}
              selectMode={Boolean(onToggleAnchor) && selection.length > 0}
              anchors={anchorsById.get(id) ?? NO_ANCHORS}
              onToggleAnchor={onToggleAnchor}
              turned={turnedId === id}
              onSettingsDone={onSettingsDone}
              onSettingsChanged={onSettingsChanged}
            />
          );
        })}
        {gapPlacement ? (
          <div
            className="widget-part-gap"
            aria-hidden="true"
            style={(() => {
              const box = placementBox(gapPlacement, cw);
              return { position: "absolute", left: 0, top: 0, width: box.width, height: box.height, transform: `translate3d(${box.left}px, ${box.top}px, 0)` };
            })()}
          />
        ) : null}
      </div>
      {chipCell && dragging
        ? createPortal(
            <div ref={chip} className="cell-drag-chip" style={{ position: "fixed", left: 0, top: 0, transform: chipTransform(dragging) }}>
              <TileGlyph asset={chipCell} className="sm" iconSize={12} />
              <span>{chipCell.name}</span>
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}

const NO_ANCHORS: Anchor[] = [];

const chipTransform = (state: { clientX: number; clientY: number }) => `translate3d(${state.clientX + 10}px, ${state.clientY + 8}px, 0)`;

type PointerHandler = (event: ReactPointerEvent<HTMLDivElement>, cell: Cell) => void;
type PointerHandlers = { onPointerDown: PointerHandler; onPointerMove: PointerHandler; onPointerUp: PointerHandler; onPointerCancel: PointerHandler };
type GridHandlers = { slotHandlers: PointerHandlers; gripHandlers: PointerHandlers; select: (cell: Cell) => void };
type SlotEvents = { slot: PointerHandlers; grip: PointerHandlers; select: (cell: Cell) => void };

/** Handlers that never change and call whatever the grid's latest render left in `current`. */
function slotEvents(current: { current: GridHandlers }): SlotEvents {
  const forward = (which: "slotHandlers" | "gripHandlers"): PointerHandlers => ({
    onPointerDown: (event, cell) => current.current[which].onPointerDown(event, cell),
    onPointerMove: (event, cell) => current.current[which].onPointerMove(event, cell),
    onPointerUp: (event, cell) => current.current[which].onPointerUp(event, cell),
    onPointerCancel: (event, cell) => current.current[which].onPointerCancel(event, cell),
  });
  return { slot: forward("slotHandlers"), grip: forward("gripHandlers"), select: (cell) => current.current.select(cell) };
}

const bound = (handlers: PointerHandlers, cell: Cell) => ({
  onPointerDown: (event: ReactPointerEvent<HTMLDivElement>) => handlers.onPointerDown(event, cell),
  onPointerMove: (event: ReactPointerEvent<HTMLDivElement>) => handlers.onPointerMove(event, cell),
  onPointerUp: (event: ReactPointerEvent<HTMLDivElement>) => handlers.onPointerUp(event, cell),
  onPointerCancel: (event: ReactPointerEvent<HTMLDivElement>) => handlers.onPointerCancel(event, cell),
});

type GridSlotProps = {
  cell: Cell;
  className: string;
  left: number;
  top: number;
  width: number;
  height: number;
  cols: number;
  rows: number;
  resizing: boolean;
  flash: { label: string; counter: number } | null;
  events: SlotEvents;
  grip: boolean;
  sceneId?: string | null;
  menuFor?: (cell: Cell) => CellMenuActions;
  readOnly: boolean;
  selectMode: boolean;
  anchors: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  turned: boolean;
  onSettingsDone?: () => void;
  onSettingsChanged?: () => void;
};

// A slot that moves keeps its tile's face as it was.
const PlacedTile = memo(CellTile);

/** One tile's slot: drawn again only when its own place, look or cell changes. */
const GridSlot = memo(function GridSlot(props: GridSlotProps) {
  const { cell, events, left, top, width, height, cols, rows, flash } = props;
  const shownSize = sizeForSpan(cols, rows);
  const style: CSSProperties = { position: "absolute", left: 0, top: 0, width, height, transform: `translate3d(${left}px, ${top}px, 0)` };
  const slotHandlers = useMemo(() => bound(events.slot, cell), [events, cell]);
  const gripHandlers = useMemo(() => bound(events.grip, cell), [events, cell]);
  const onClick = useCallback(() => events.select(cell), [events, cell]);
  return (
    <div className={props.className} data-cell-slot={cell.id} style={style} {...slotHandlers}>
      {props.grip ? (
        <div className="widget-resize-grip" role="slider" tabIndex={-1} aria-label={`Resize ${cell.name}`} aria-valuetext={shownSize} {...gripHandlers} />
      ) : null}
      {props.resizing ? (
        <span className="widget-resize-badge">
          {cols}×{rows}
        </span>
      ) : null}
      {flash ? (
        <span key={flash.counter} className="widget-size-flash" role="status" aria-live="polite">
          {flash.label}
        </span>
      ) : null}
      <PlacedTile
        asset={cell}
        sceneId={props.sceneId}
        size={shownSize}
        onClick={onClick}
        menuFor={props.menuFor}
        readOnly={props.readOnly}
        selectMode={props.selectMode}
        anchors={props.anchors}
        onToggleAnchor={props.onToggleAnchor}
        turned={props.turned}
        onSettingsDone={props.onSettingsDone}
        onSettingsChanged={props.onSettingsChanged}
      />
    </div>
  );
});

type TileKeysInput = {
  grid: React.RefObject<HTMLDivElement | null>;
  enabled: boolean;
  order: string[];
  setOrder: (order: string[]) => void;
  byId: Map<string, Cell>;
  columns: number;
  moveWaiting: React.RefObject<boolean>;
  onOrderChange?: (ids: string[]) => void;
  onResize?: (cell: Cell, size: CellSize) => void;
  onSelect: (cell: Cell) => void;
  onOpenSettings?: (cell: Cell) => void;
  sharedLayout: boolean;
  toast: (message: string) => void;
};

function sharedMoveShown(): boolean {
  try {
    return localStorage.getItem(SHARED_MOVE_KEY) === "1";
  } catch {
    return true;
  }
}

/** Keys for the tile under the pointer: open, settings, arrow moves committed after a pause, digit sizes. */
export function useTileKeys(input: TileKeysInput) {
  const { grid, enabled, byId, columns, moveWaiting } = input;
  const latest = useRef(input);
  latest.current = input;
  const [held, setHeld] = useState<string | null>(null);
  const [flash, setFlash] = useState<{ id: string; label: string; counter: number } | null>(null);
  const working = useRef<string[]>(input.order);
  if (!moveWaiting.current) working.current = input.order;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const commit = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    if (!moveWaiting.current) return;
    moveWaiting.current = false;
    const { byId: cells, onOrderChange } = latest.current;
    onOrderChange?.(iconsLast(working.current, cells));
  }, [moveWaiting]);

  useEffect(() => {
    if (!enabled) return;
    const uninstall = installPointerTracker();
    const unsubscribe = subscribeHeldTile(() => {
      const mine = heldTileOf(grid.current);
      setHeld(mine);
      if (!mine) commit();
    });
    const hidden = () => {
      if (document.visibilityState === "hidden") commit();
    };
    document.addEventListener("visibilitychange", hidden);
    return () => {
      commit();
      unsubscribe();
      uninstall();
      document.removeEventListener("visibilitychange", hidden);
    };
  }, [enabled, grid, commit]);

  useEffect(() => {
    if (!flash) return;
    const clear = setTimeout(() => setFlash(null), FLASH_MS);
    return () => clearTimeout(clear);
  }, [flash]);

  useEscapeLayer(held !== null, releaseHeldTile);

  const target = (context: KeyContext): Cell | null => {
    const id = tileUnderPointer(grid.current, context);
    return id ? (byId.get(id) ?? null) : null;
  };
  const active = (context: KeyContext) => enabled && target(context) !== null;
  const hold = (id: string) => {
    if (grid.current) holdTile(id, grid.current);
  };

  useContextKeyBinding(
    "tile.open",
    (_chord, context) => {
      const cell = target(context);
      if (!cell) return;
      releaseHeldTile();
      commit();
      latest.current.onSelect(cell);
    },
    active,
    enabled,
  );
  useContextKeyBinding(
    "cell.settings",
    (_chord, context) => {
      const cell = target(context);
      if (!cell || !latest.current.onOpenSettings) return;
      releaseHeldTile();
      commit();
      latest.current.onOpenSettings(cell);
    },
    active,
    enabled && input.onOpenSettings !== undefined,
  );
  useContextKeyBinding(
    "tile.move",
    (chord, context) => {
      const cell = target(context);
      const direction = ARROWS[chord.split("+").pop() ?? ""];
      if (!cell || !direction) return;
      hold(cell.id);
      const lookup = (id: string) => {
        const size = cellSizeOf(byId.get(id) ?? { view_config: null });
        return { ...CELL_SIZES[size], isIcon: size === "icon" };
      };
      const next = moveInOrder(working.current, lookup, columns, cell.id, direction);
      if (!next) {
        nudge(grid.current, cell.id, direction);
        return;
      }
      moveWaiting.current = true;
      working.current = next;
      latest.current.setOrder(next);
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(commit, COMMIT_MS);
      requestAnimationFrame(() =>
        grid.current?.querySelector(`[data-cell-slot="${CSS.escape(cell.id)}"]`)?.scrollIntoView?.({ block: "nearest", inline: "nearest", behavior: "smooth" }),
      );
      if (latest.current.sharedLayout && !sharedMoveShown()) {
        try {
          localStorage.setItem(SHARED_MOVE_KEY, "1");
        } catch {
          // shown again next time; no harm
        }
        latest.current.toast("Moved for everyone in this scene");
      }
    },
    active,
    enabled && input.onOrderChange !== undefined,
  );
  useContextKeyBinding(
    "tile.size",
    (chord, context) => {
      const cell = target(context);
      if (!cell) return;
      hold(cell.id);
      const size = DIGIT_SIZES[chord.split("+").pop() ?? ""];
      const resize = latest.current.onResize;
      if (!size || !resize) {
        nudge(grid.current, cell.id, "right");
        return;
      }
      if (size !== cellSizeOf(cell)) resize(cell, size);
      setFlash((was) => ({ id: cell.id, label: SIZE_WORDS[size], counter: (was?.counter ?? 0) + 1 }));
    },
    active,
    enabled,
  );

  return { held, flash, commit };
}

