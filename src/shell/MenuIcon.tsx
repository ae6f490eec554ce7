import { LineGlyph } from "../icons/inlineIcons";
import type { MenuIconName } from "./sceneOps";

// The scene menus' own glyphs, 15 px.
const DRAWINGS: Record<MenuIconName, string> = {
  pin: '<path d="M12 16v6M8 3h8l-1 6 3 4v3H6v-3l3-4z"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  move: '<path d="M4 18v-3a7 7 0 0 1 7-7h9"/><path d="m16 4 4 4-4 4"/>',
  group: '<path d="M8 4H5v16h3"/><path d="M11 6h9M11 12h9M11 18h9"/>',
  gear: '<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/>',
  link: '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>',
  copy: '<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"/>',
  archive: '<rect x="2" y="3" width="20" height="5" rx="1"/><path d="M4 8v11a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8M10 12h4"/>',
};

export function MenuIcon({ name }: { name: MenuIconName }) {
  return <LineGlyph size={15} stroke={1.8} markup={DRAWINGS[name]} />;
}

/** The sidebar's show-and-hide glyph: a window with its side panel. */
export function SidebarToggleIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" aria-hidden="true">
      <rect x="3" y="4" width="18" height="16" rx="3" />
      <path d="M9 4v16" />
    </svg>
  );
}
