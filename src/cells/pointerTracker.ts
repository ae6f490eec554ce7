// The last pointer position on the page, also while the pointer is over an embedded frame, and the
// tile the keyboard holds. One per page, shared by every grid.

type Point = { x: number; y: number };
type Held = { id: string; grid: Element; at: Point | null };

const HOLD_SLACK = 4;

let position: Point | null = null;
let held: Held | null = null;
let users = 0;
const subscribers = new Set<(id: string | null) => void>();

function tell(): void {
  const id = held?.id ?? null;
  for (const subscriber of subscribers) subscriber(id);
}

export function releaseHeldTile(): void {
  if (!held) return;
  held = null;
  tell();
}

function moveTo(point: Point): void {
  position = point;
  if (held && (!held.at || Math.hypot(point.x - held.at.x, point.y - held.at.y) > HOLD_SLACK)) releaseHeldTile();
}

const onPointerMove = (event: PointerEvent) => {
  if (event.pointerType !== "touch") moveTo({ x: event.clientX, y: event.clientY });
};
const onPointerDown = () => releaseHeldTile();
const onBlur = () => releaseHeldTile();

/** A frame tells where the pointer is inside it; only a frame of this page, with real numbers, counts. */
const onMessage = (event: MessageEvent) => {
  const data: unknown = event.data;
  if (typeof data !== "object" || data === null) return;
  const { type, x, y } = data as { type?: unknown; x?: unknown; y?: unknown };
  if (type !== "tovrel:pointer" || typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y)) return;
  if (!event.source) return;
  const frame = [...document.querySelectorAll("iframe")].find((candidate) => candidate.contentWindow === event.source);
  if (!frame) return;
  const box = frame.getBoundingClientRect();
  moveTo({ x: box.left + x, y: box.top + y });
};

/** Counted: the first user adds the listeners, the last one's uninstall removes them. */
export function installPointerTracker(): () => void {
  users += 1;
  if (users === 1) {
    window.addEventListener("pointermove", onPointerMove, { capture: true, passive: true });
    window.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("blur", onBlur);
    window.addEventListener("message", onMessage);
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    users -= 1;
    if (users > 0) return;
    window.removeEventListener("pointermove", onPointerMove, { capture: true });
    window.removeEventListener("pointerdown", onPointerDown, true);
    window.removeEventListener("blur", onBlur);
    window.removeEventListener("message", onMessage);
    position = null;
    releaseHeldTile();
  };
}

export function holdTile(id: string, grid: Element): void {
  held = { id, grid, at: position ? { ...position } : null };
  tell();
}

export function heldTileOf(grid: Element | null): string | null {
  return held && grid && held.grid === grid ? held.id : null;
}

export function pointerPosition(): Point | null {
  return position;
}

export function subscribeHeldTile(subscriber: (id: string | null) => void): () => void {
  subscribers.add(subscriber);
  return () => subscribers.delete(subscriber);
}

/** The tile a key is meant for: the held one, else the one under the pointer, else the frame's that sent the key. */
export function tileUnderPointer(grid: Element | null, context: { frame: Window | null }): string | null {
  if (!grid) return null;
  const mine = heldTileOf(grid);
  if (mine) return mine;
  const slotIn = (element: Element | null | undefined) => {
    const slot = element?.closest("[data-cell-slot]");
    return slot && grid.contains(slot) ? slot.getAttribute("data-cell-slot") : null;
  };
  if (position) {
    const box = grid.getBoundingClientRect();
    if (position.x >= box.left && position.x <= box.right && position.y >= box.top && position.y <= box.bottom) {
      const found = slotIn(document.elementFromPoint(position.x, position.y));
      if (found) return found;
    }
  }
  if (context.frame) {
    const frame = [...grid.querySelectorAll("iframe")].find((candidate) => candidate.contentWindow === context.frame);
    return slotIn(frame);
  }
  return null;
}
