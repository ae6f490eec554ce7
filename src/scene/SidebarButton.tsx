import { chordLabel } from "../ui/keymap";

export function SidebarButton({ collapsed, onClick }: { collapsed: boolean; onClick: () => void }) {
  const label = collapsed ? "Show sidebar" : "Hide sidebar";
  return (
    <button type="button" className="scene-nav-sidebar" aria-label={label} title={`${label}  ${chordLabel("mod+\\")}`} aria-expanded={!collapsed} onClick={onClick}>
      <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
        <rect x="2" y="3" width="12" height="10" rx="2" />
        <path d="M6 3v10" />
      </svg>
    </button>
  );
}
