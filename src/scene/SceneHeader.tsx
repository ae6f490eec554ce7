import type { MouseEvent, ReactNode } from "react";
import type { Scene } from "../lib/types";
import { SceneAudienceButton } from "../people/SceneAudienceButton";
import { SceneTitle } from "../sceneIdentity/SceneTitle";
import { useContextMenu } from "../ui/ContextMenuProvider";
import { chordLabel, shortcutLabel } from "../ui/keymap";
import type { SceneSnapshot } from "./mergeSceneDelta";
import type { SceneStore } from "./sceneStore";
import { SidebarButton } from "./SidebarButton";

export type SceneHeaderProps = {
  store: SceneStore;
  snapshot: SceneSnapshot | null;
  sceneName: string;
  fixed: boolean;
  world: Scene | null;
  crumbs: ReactNode;
  onOpenSidebar?: () => void;
  sidebarCollapsed: boolean;
  linkCopied: boolean;
  onSearch: () => void;
  onAdd: () => void;
  onSettings: (section: string) => void;
  onHistory: () => void;
  onShareScene: () => void;
};

/** The scene's title bar: its name and crumbs, search, who sees it, and the page's menu. */
export function SceneHeader({ store, snapshot, sceneName, fixed, world, crumbs, onOpenSidebar, sidebarCollapsed, linkCopied, onSearch, onAdd, onSettings, onHistory, onShareScene }: SceneHeaderProps) {
  const openMenu = useContextMenu();
  const openPageMenu = (event: MouseEvent) =>
    openMenu.open(event, [
      { label: "Add to scene", onSelect: onAdd },
      ...(snapshot && !fixed ? [{ label: "People", onSelect: () => onSettings("members") }] : []),
      { label: "History", onSelect: onHistory },
      { label: "Scene settings", onSelect: () => onSettings("1") },
      { label: linkCopied ? "Link copied" : "Copy share link", onSelect: onShareScene },
      { type: "separator" },
      { label: `Point at cells   ${chordLabel("shift")}-click`, disabled: true, onSelect: () => undefined },
    ]);

  return (
    <header className="scene-nav">
      <div className="scene-nav-lead">
        {onOpenSidebar ? <SidebarButton collapsed={sidebarCollapsed} onClick={onOpenSidebar} /> : null}
        <SceneTitle
          name={sceneName}
          iconName={snapshot?.icon_name}
          iconUrl={snapshot?.icon_url}
          tint={snapshot?.tint}
          sceneId={store.sceneId}
          editable={!!snapshot && !fixed}
          onSave={(patch) => store.saveTitle(patch)}
          crumbs={crumbs}
        />
      </div>
      <button type="button" className="search-trigger" title={`Search or ask (${shortcutLabel("palette")})`} onClick={onSearch}>
        Search or ask <kbd>{shortcutLabel("palette")}</kbd>
      </button>
      <div className="scene-nav-trail">
        {snapshot && !fixed ? (
          <SceneAudienceButton
            sceneId={store.sceneId}
            worldName={world?.name || "the world"}
            worldMark={world?.icon_name || "building.2"}
            shared={snapshot.is_visible_to_org !== false}
            revision={snapshot.updated_at}
            onSetShared={(shared) => store.setShared(shared)}
            onManagePeople={() => onSettings("members")}
          />
        ) : null}
        <button type="button" className="scene-nav-add" title="Add to scene" aria-label="Add to scene" data-zoom-source="add-assets" onClick={onAdd}>
          +
        </button>
        <button type="button" className="scene-nav-more" aria-label="More actions" onClick={openPageMenu}>
          ⋯
        </button>
      </div>
    </header>
  );
}
