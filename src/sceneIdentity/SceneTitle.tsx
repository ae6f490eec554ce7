import { useRef, useState, type CSSProperties, type ReactNode } from "react";
import { SceneIcon } from "../icons/Icon";
import { isDrawnIconUrl } from "../icons/iconFor";
import { tintStyle } from "../ui/colors";
import { IconPicker } from "./IconPicker";

/** One change of a scene's identity, as the owner's save handler receives it. */
export type IdentityChange = { name?: string; iconName?: string; iconUrl?: string | null; tint?: string | null };

export type SceneIconButtonProps = {
  iconName?: string | null;
  iconUrl?: string | null;
  tint?: string | null;
  sceneId?: string;
  editable: boolean;
  onSave: (change: IdentityChange) => void;
};

export function SceneIconButton({ iconName, iconUrl, tint, sceneId, editable, onSave }: SceneIconButtonProps) {
  const button = useRef<HTMLButtonElement>(null);
  const [anchor, setAnchor] = useState<{ left: number; bottom: number } | null>(null);
  return (
    <>
      <button
        ref={button}
        type="button"
        className="scene-icon"
        style={tintStyle(tint) as CSSProperties}
        aria-label="Change icon"
        title={editable ? "Change icon" : undefined}
        disabled={!editable}
        onClick={() => {
          const rect = button.current?.getBoundingClientRect();
          if (rect) setAnchor({ left: rect.left, bottom: rect.bottom });
        }}
      >
        <SceneIcon name={iconName} url={iconUrl} size={14} />
      </button>
      {anchor ? (
        <IconPicker
          anchor={anchor}
          icon={iconName}
          iconUrl={iconUrl}
          tint={tint}
          sceneId={sceneId}
          onPickIcon={(name) => onSave(isDrawnIconUrl(iconUrl) ? { iconName: name, iconUrl: null } : { iconName: name })}
          onPickDrawn={(url) => onSave({ iconUrl: url })}
          onPickTint={(hex) => onSave({ tint: hex })}
          onClose={() => setAnchor(null)}
        />
      ) : null}
    </>
  );
}

export type SceneIdentityProps = SceneIconButtonProps & {
  name: string;
  placeholder?: string;
  crumbs?: ReactNode;
  children?: ReactNode;
};

function SceneName({ name, placeholder, editable, onSave }: Pick<SceneIdentityProps, "name" | "placeholder" | "editable" | "onSave">) {
  const [draft, setDraft] = useState<string | null>(null);
  // Enter, then the blur that follows it, must settle one editing only once.
  const settled = useRef(true);
  const finish = (commit: boolean) => {
    if (settled.current) return;
    settled.current = true;
    const next = (draft ?? "").trim();
    setDraft(null);
    if (commit && next && next !== name) onSave({ name: next });
  };
  if (draft !== null)
    return (
      <input
        className="scene-title-input"
        aria-label="Scene name"
        placeholder={placeholder}
        autoFocus
        onFocus={(e) => e.currentTarget.select()}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => finish(true)}
        onKeyDown={(e) => {
          if (e.key === "Enter") finish(true);
          else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            e.nativeEvent.stopImmediatePropagation();
            finish(false);
          }
        }}
      />
    );
  const shown = name || placeholder || "…";
  return (
    <h1
      className={!name && placeholder ? "scene-title placeholder" : "scene-title"}
      title={editable ? "Rename" : undefined}
      onClick={
        editable && (name || placeholder)
          ? () => {
              settled.current = false;
              setDraft(name);
            }
          : undefined
      }
    >
      {shown}
    </h1>
  );
}

export function SceneIdentity({ name, placeholder, iconName, iconUrl, tint, sceneId, editable, onSave, crumbs, children }: SceneIdentityProps) {
  return (
    <div className="scene-nav-identity">
      {crumbs}
      <SceneIconButton iconName={iconName} iconUrl={iconUrl} tint={tint} sceneId={sceneId} editable={editable} onSave={onSave} />
      <SceneName name={name} placeholder={placeholder} editable={editable} onSave={onSave} />
      {children}
    </div>
  );
}

// The scene page's earlier names for the same header.
export const SceneTitle = SceneIdentity;
export type SceneTitleProps = SceneIdentityProps;
export type SceneTitlePatch = IdentityChange;
