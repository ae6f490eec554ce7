// The sidebar's width and its collapse to an icon rail: pure rules the shell applies.

export const SIDEBAR_MIN = 180;
export const SIDEBAR_MAX = 420;
export const SIDEBAR_DEFAULT = 264;
export const SIDEBAR_COLLAPSED = 60;
export const SIDEBAR_COLLAPSE_BELOW = 120;
export const WIDTH_KEY = "tovrel.sidebarWidth";
export const COLLAPSED_KEY = "tovrel.sidebarCollapsed";

export type SidebarSize = { width: number; collapsed: boolean };

const clamp = (width: number) => Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, width));

export function readSidebarSize(storage: Pick<Storage, "getItem">): SidebarSize {
  let width = SIDEBAR_DEFAULT;
  let collapsed = false;
  try {
    const stored = storage.getItem(WIDTH_KEY);
    const number = stored === null || stored.trim() === "" ? NaN : Number(stored);
    if (number >= SIDEBAR_MIN && number <= SIDEBAR_MAX) width = number;
    collapsed = storage.getItem(COLLAPSED_KEY) === "1";
  } catch {
    // storage off: the defaults
  }
  return { width, collapsed };
}

/** The size while the divider is dragged; a drag that collapses keeps the width from before it. */
export function dragSize(startVisible: number, widthBefore: number, delta: number): SidebarSize {
  const candidate = startVisible + delta;
  if (candidate < SIDEBAR_COLLAPSE_BELOW) return { width: widthBefore, collapsed: true };
  return { width: clamp(candidate), collapsed: false };
}

/** The size after a key on the divider, or null when the key does nothing there. */
export function keySize(size: SidebarSize, key: string, shift: boolean): SidebarSize | null {
  const step = shift ? 64 : 16;
  switch (key) {
    case "Enter":
      return { ...size, collapsed: !size.collapsed };
    case "ArrowRight":
      return size.collapsed ? { ...size, collapsed: false } : { width: clamp(size.width + step), collapsed: false };
    case "ArrowLeft":
      if (size.collapsed) return size;
      return size.width <= SIDEBAR_MIN ? { ...size, collapsed: true } : { width: clamp(size.width - step), collapsed: false };
    case "Home":
      return { width: SIDEBAR_MIN, collapsed: false };
    case "End":
      return { width: SIDEBAR_MAX, collapsed: false };
    default:
      return null;
  }
}
