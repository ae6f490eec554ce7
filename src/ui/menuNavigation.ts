// Pure placement and keyboard rules of the context menu.

export type MenuAction = {
  label: unknown;
  onSelect: () => void;
  icon?: unknown;
  disabled?: boolean;
  danger?: boolean;
  checked?: boolean;
  detail?: unknown;
  trailing?: string;
};
export type MenuSeparator = { type: "separator" };
export type MenuSubmenu = { label: unknown; submenu: (MenuAction | MenuSeparator)[]; icon?: unknown; trailing?: string };
export type MenuEntryShape = MenuAction | MenuSeparator | MenuSubmenu;

export const MENU_MARGIN = 8;

export function isSeparator(entry: MenuEntryShape): entry is MenuSeparator {
  return "type" in entry && entry.type === "separator";
}

export function isSubmenu(entry: MenuEntryShape): entry is MenuSubmenu {
  return "submenu" in entry;
}

export function isEnabled(entry: MenuEntryShape): boolean {
  return !isSeparator(entry) && !("disabled" in entry && entry.disabled);
}

export function firstEnabled(entries: readonly MenuEntryShape[]): number {
  return entries.findIndex(isEnabled);
}

/** The next enabled entry from `from` in `step` direction, wrapping; `from` when there is none. */
export function stepActive(entries: readonly MenuEntryShape[], from: number, step: 1 | -1): number {
  const n = entries.length;
  if (n === 0) return from;
  let index = from;
  for (let turn = 0; turn < n; turn += 1) {
    index = (((index + step) % n) + n) % n;
    if (isEnabled(entries[index])) return index;
  }
  return from;
}

/** Keeps a menu of size w×h opened at (x, y) inside the window with a margin. */
export function placeMenu(x: number, y: number, w: number, h: number, winW: number, winH: number) {
  const left = x + w + MENU_MARGIN > winW ? Math.max(MENU_MARGIN, winW - w - MENU_MARGIN) : x;
  const top = y + h + MENU_MARGIN > winH ? Math.max(MENU_MARGIN, winH - h - MENU_MARGIN) : y;
  return { left, top };
}

type Rect = { top: number; right: number };

/** A flyout's offset from its trigger's top, and its side. */
export function placeFlyout(trigger: Rect, flyoutW: number, flyoutH: number, winW: number, winH: number) {
  const top = Math.min(trigger.top - 4, Math.max(12, winH - 12 - flyoutH)) - trigger.top;
  const side: "right" | "left" = trigger.right + 4 + flyoutW <= winW - 12 ? "right" : "left";
  return { top, side };
}
