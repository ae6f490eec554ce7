import { EmptySceneStarter } from "../addCells/EmptySceneStarter";
import { SceneComposer } from "../composer/Composer";
import { LockIcon } from "../icons/inlineIcons";
import type { PendingJob, Scene, User } from "../lib/types";
import { useQueryParam } from "../lib/urlState";
import { SceneAudienceButton } from "../people/SceneAudienceButton";
import { SceneTitle } from "../sceneIdentity/SceneTitle";
import { shortcutLabel } from "../ui/keymap";
import { SidebarButton } from "./SidebarButton";

export type DraftIdentity = { name?: string; iconName?: string; tint?: string };

/** The page of a scene that does not exist yet: its first message makes it. It calls no service itself. */
export function NewScenePage({
  worldId,
  world,
  me,
  isPrivate,
  identity,
  onSaveIdentity,
  onSetPrivate,
  onStart,
  onAdd,
  onOpenSidebar,
  sidebarCollapsed,
}: {
  worldId: string;
  world: Scene | null;
  me: User;
  isPrivate: boolean;
  identity: DraftIdentity;
  onSaveIdentity: (identity: DraftIdentity) => void;
  onSetPrivate: (isPrivate: boolean) => void;
  onStart: (job: PendingJob) => Promise<void>;
  onAdd: (providerId: string) => void;
  onOpenSidebar?: () => void;
  sidebarCollapsed: boolean;
}) {
  const setSearch = useQueryParam("search")[1];
  const worldName = world?.name || "the world";
  return (
    <div className="scene-pane new-scene-draft">
      <header className="scene-nav">
        <div className="scene-nav-lead">
          {onOpenSidebar ? <SidebarButton collapsed={sidebarCollapsed} onClick={onOpenSidebar} /> : null}
          <SceneTitle
            name={identity.name ?? ""}
            placeholder={isPrivate ? "New private scene" : "New scene"}
            iconName={identity.iconName ?? "cube"}
            tint={identity.tint}
            editable
            onSave={(patch) =>
              onSaveIdentity({
                ...(patch.name !== undefined ? { name: patch.name } : {}),
                ...(patch.iconName !== undefined ? { iconName: patch.iconName } : {}),
                ...(patch.tint ? { tint: patch.tint } : {}),
              })
            }
          >
            {isPrivate ? (
              <span className="scene-name-lock" title="Only you, until you invite someone">
                <LockIcon size={14} />
              </span>
            ) : null}
          </SceneTitle>
        </div>
        <button type="button" className="search-trigger" title={`Search or ask (${shortcutLabel("palette")})`} onClick={() => setSearch("1")}>
          Search or ask <kbd>{shortcutLabel("palette")}</kbd>
        </button>
        <div className="scene-nav-trail">
          <SceneAudienceButton
            sceneId={worldId}
            worldName={worldName}
            worldMark={world?.icon_name || "building.2"}
            shared={!isPrivate}
            draftPeople={[{ id: me.id, scene_id: worldId, user_id: me.id, role: "owner", name: me.name || null, email: me.email }]}
            onSetShared={(shared) => onSetPrivate(!shared)}
          />
          <button type="button" className="scene-nav-add" title="Add to scene" aria-label="Add to scene" data-zoom-source="add-assets" onClick={() => onAdd("1")}>
            +
          </button>
        </div>
      </header>
      <div className="scene-body">
        <EmptySceneStarter
          orgId={worldId}
          sceneId={worldId}
          onBrowseAll={() => onAdd("1")}
          onPickProvider={onAdd}
          // A suggested prompt that fails to start is ignored; the person can pick it again.
          onPromptClick={(prompt) => void onStart({ message: prompt, file_urls: [] }).catch(() => undefined)}
        />
      </div>
      <div className="part-drop-composer">
        <SceneComposer
          sceneId={worldId}
          orgId={worldId}
          onSend={(message) => onStart({ message: message.message, file_urls: message.file_urls, ...(message.agent_id ? { agent_id: message.agent_id } : {}), ...(message.is_private ? { is_private: true } : {}) })}
          draftScope="scene::new-scene"
          focusKey="new-scene"
        />
      </div>
    </div>
  );
}
