import { useState, type CSSProperties, type ReactNode } from "react";
import { SceneIcon } from "../icons/Icon";
import { tintStyle } from "../shell/colors";

export type SceneTitlePatch = { name?: string; iconName?: string; iconUrl?: string | null; tint?: string | null };

export type SceneTitleProps = {
  name: string;
  placeholder?: string;
  iconName?: string | null;
  iconUrl?: string | null;
  tint?: string | null;
  sceneId?: string;
  editable: boolean;
  onSave: (patch: SceneTitlePatch) => void;
  crumbs?: ReactNode;
  children?: ReactNode;
};

// Stand-in until the scene identity header is built: the crumbs, the icon and a name that can be
// renamed in place; no icon picker yet.
export function SceneTitle({ name, placeholder, iconName, iconUrl, tint, editable, onSave, crumbs, children }: SceneTitleProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    const next = draft?.trim() ?? "";
    setDraft(null);
    if (next && next !== name) onSave({ name: next });
  };
  return (
    <div className="scene-nav-identity">
      {crumbs}
      <button type="button" className="scene-icon" style={tintStyle(tint) as CSSProperties} title={editable ? "Change icon" : undefined} disabled>
        <SceneIcon name={iconName} url={iconUrl} size={18} />
      </button>
      {draft !== null ? (
        <input
          className="scene-title-input"
          aria-label="Scene name"
          autoFocus
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit();
            if (event.key === "Escape") setDraft(null);
          }}
        />
      ) : (
        <h1 className="scene-title" onDoubleClick={editable ? () => setDraft(name) : undefined}>
          {name || placeholder}
        </h1>
      )}
      {children}
    </div>
  );
}
