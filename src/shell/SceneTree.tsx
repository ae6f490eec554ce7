import { useEffect, useMemo, useRef, useState, type CSSProperties, type DragEvent, type MouseEvent } from "react";
import type { Scene } from "../lib/types";
import { SceneIcon } from "../icons/Icon";
import { ArchiveIcon, ChevronRightIcon, ComposeIcon, LockIcon, PeopleIcon, PinIcon } from "../icons/inlineIcons";
import { useEscapeLayer } from "../ui/escapeLayers";
import { chordLabel } from "../ui/keymap";
import { tintStyle } from "../ui/colors";
import {
  dropAllowed,
  dropOrder,
  dropParent,
  dropZone,
  needsYouCounts,
  sidebarSections,
  topDropAllowed,
  TOP_TARGET,
  type DropZone,
  type TreeRow,
} from "../lib/sceneTree";

const RECENT_SHOWN = 5;

export type SceneTreeProps = {
  scenes: Scene[] | null;
  selectedSceneId: string | null;
  drafting: boolean;
  home: boolean;
  onHome: () => void;
  error: string | null;
  onNew: (isPrivate: boolean) => void;
  onOpen: (scene: Scene) => void;
  worldId: string;
  open: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onMove: (scenes: Scene[], parentId: string, order?: string[]) => void;
  onGroup: (scenes: Scene[]) => void;
  onBackgroundMenu: (event: MouseEvent) => void;
  onMenu: (event: MouseEvent, scene: Scene, selection: { scenes: Scene[]; clear: () => void }) => void;
  onPin: (scene: Scene, pinned: boolean) => void;
  onArchive: (scene: Scene) => void;
  guest: boolean;
  canArrange: boolean;
  collapsed?: boolean;
  newShortcut?: string;
  newPrivateShortcut?: string;
};

export function SceneName({ scene, guest }: { scene: Scene; guest: boolean }) {
  const guests = scene.guest_count ?? 0;
  return (
    <span className="scene-name">
      <span className="scene-name-text">{scene.name}</span>
      {scene.is_visible_to_org === false ? (
        <span className="scene-mark" title="Private: only its people can see it">
          <LockIcon size={11} />
        </span>
      ) : null}
      {!guest && guests > 0 ? (
        <span className="scene-mark" title={`Shared outside the world: ${guests} ${guests === 1 ? "guest is" : "guests are"} in this scene`}>
          <PeopleIcon size={11} />
        </span>
      ) : null}
    </span>
  );
}

const HOUSE = "M2 7.2 8 2.5l6 4.7V13a1 1 0 0 1-1 1h-3v-4H6v4H3a1 1 0 0 1-1-1z";

/** Whether a key press happens where text is being written. */
function inTextField(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || !element.closest) return false;
  return !!element.closest("input, textarea, select, [contenteditable]:not([contenteditable='false'])");
}

function modalOpen(): boolean {
  if (document.body.classList.contains("sheet-open")) return true;
  if (document.querySelector(".context-menu, [role='menu'].context-menu")) return true;
  return [...document.querySelectorAll('[aria-modal="true"]')].some((el) => el.getAttribute("aria-hidden") !== "true");
}

type Target = { id: string; zone: DropZone };

export function SceneTree(props: SceneTreeProps) {
  const { scenes, selectedSceneId, worldId, open, canArrange, guest, collapsed = false } = props;
  const sections = useMemo(
    () => (scenes ? sidebarSections(scenes, selectedSceneId, open) : null),
    [scenes, selectedSceneId, open],
  );
  const order = useMemo(() => sections?.order ?? [], [sections]);
  const waiting = useMemo(() => needsYouCounts(scenes ?? []), [scenes]);
  const [picked, setPicked] = useState<string[]>([]);
  const anchor = useRef<string | null>(null);
  const [showAll, setShowAll] = useState(false);
  const [dragged, setDragged] = useState<Scene[] | null>(null);
  const [target, setTarget] = useState<Target | null>(null);

  // Picks that leave the visible order drop out.
  const visiblePicks = useMemo(() => picked.filter((id) => order.some((s) => s.id === id)), [picked, order]);
  const pickedScenes = useMemo(() => order.filter((s) => visiblePicks.includes(s.id)), [order, visiblePicks]);
  const clearPicks = () => setPicked([]);
  useEscapeLayer(visiblePicks.length > 0, clearPicks);

  const latest = useRef({ pickedScenes, order, selectedSceneId, canArrange, onGroup: props.onGroup });
  latest.current = { pickedScenes, order, selectedSceneId, canArrange, onGroup: props.onGroup };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey || event.repeat) return;
      if (event.key.toLowerCase() !== "g" || inTextField(event.target) || modalOpen()) return;
      const now = latest.current;
      if (!now.canArrange) return;
      const chosen = now.pickedScenes.length > 0 ? now.pickedScenes : now.order.filter((s) => s.id === now.selectedSceneId);
      if (chosen.length === 0) return;
      event.preventDefault();
      setPicked([]);
      now.onGroup(chosen);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  /** Ctrl/⌘ and Shift clicks pick; answers whether the click was taken. */
  const pickClick = (event: MouseEvent, scene: Scene): boolean => {
    if (event.ctrlKey || event.metaKey) {
      setPicked((list) => (list.includes(scene.id) ? list.filter((id) => id !== scene.id) : [...list, scene.id]));
      anchor.current = scene.id;
      return true;
    }
    if (event.shiftKey && anchor.current) {
      const from = order.findIndex((s) => s.id === anchor.current);
      const to = order.findIndex((s) => s.id === scene.id);
      if (from !== -1 && to !== -1) {
        const [lo, hi] = from < to ? [from, to] : [to, from];
        setPicked(order.slice(lo, hi + 1).map((s) => s.id));
        return true;
      }
    }
    setPicked([]);
    anchor.current = scene.id;
    return false;
  };

  const click = (event: MouseEvent, scene: Scene) => {
    if (!pickClick(event, scene)) props.onOpen(scene);
  };

  const menu = (event: MouseEvent, scene: Scene) => {
    event.preventDefault();
    event.stopPropagation();
    const several = visiblePicks.includes(scene.id) && pickedScenes.length >= 2;
    props.onMenu(event, scene, { scenes: several ? pickedScenes : [scene], clear: clearPicks });
  };

  // --- dragging ---
  const ofWorld = (scene: Scene) => !scene.root_scene_id || scene.root_scene_id === worldId;
  const startDrag = (event: DragEvent, scene: Scene) => {
    if (!canArrange || !ofWorld(scene)) return;
    const moving = visiblePicks.includes(scene.id) ? pickedScenes.filter(ofWorld) : [scene];
    setDragged(moving);
    event.dataTransfer.setData("text/plain", moving.map((s) => s.name).join(", "));
    event.dataTransfer.effectAllowed = "move";
  };
  const endDrag = () => {
    setDragged(null);
    setTarget(null);
  };

  const overRow = (event: DragEvent, row: TreeRow | null, scene: Scene) => {
    if (!dragged || !scenes) return;
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
    const zone = dropZone(event.clientY - box.top, box.height, !!row?.open);
    if (!dropAllowed(scenes, dragged, scene, zone, worldId)) {
      if (target?.id === scene.id) setTarget(null);
      return;
    }
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    if (target?.id !== scene.id || target.zone !== zone) setTarget({ id: scene.id, zone });
  };

  const drop = (event: DragEvent, parentId: string, zone: DropZone, rowId: string | null) => {
    event.preventDefault();
    const moving = dragged;
    endDrag();
    if (!moving || !scenes) return;
    const ids = moving.map((s) => s.id);
    const order = dropOrder(scenes, ids, parentId, zone, rowId);
    if (moving.length >= 2) clearPicks();
    props.onMove(moving, parentId, order);
  };

  const leave = (event: DragEvent, id: string) => {
    const next = event.relatedTarget as Node | null;
    if (next && (event.currentTarget as HTMLElement).contains(next)) return;
    setTarget((current) => (current?.id === id ? null : current));
  };

  const rowClasses = (scene: Scene, extra: string[]) =>
    [
      "scene-row",
      ...extra,
      scene.id === selectedSceneId ? "active" : "",
      visiblePicks.includes(scene.id) ? "picked" : "",
      target?.id === scene.id ? `drop-${target.zone}` : "",
    ]
      .filter(Boolean)
      .join(" ");

  const renderRow = (row: TreeRow) => {
    const { scene, depth, inside } = row;
    const folder = inside > 0;
    const waits = folder && !row.open ? (waiting.get(scene.id) ?? 0) : scene.needs_you ? 1 : 0;
    return (
      <li key={scene.id}>
        <button
          type="button"
          className={rowClasses(scene, ["scene-tree-row"])}
          style={{ paddingLeft: 11 + 14 * depth }}
          aria-expanded={folder ? row.open : undefined}
          aria-current={scene.id === selectedSceneId ? "page" : undefined}
          data-scene-id={scene.id}
          draggable={canArrange && ofWorld(scene)}
          onClick={(event) => click(event, scene)}
          onContextMenu={(event) => menu(event, scene)}
          onKeyDown={(event) => {
            if (!folder) return;
            if (event.key === "ArrowRight" && !row.open) {
              event.preventDefault();
              props.onToggle(scene.id);
            } else if (event.key === "ArrowLeft" && row.open) {
              event.preventDefault();
              props.onToggle(scene.id);
            }
          }}
          onDragStart={(event) => startDrag(event, scene)}
          onDragEnd={endDrag}
          onDragOver={(event) => overRow(event, row, scene)}
          onDragLeave={(event) => leave(event, scene.id)}
          onDrop={(event) => {
            const zone = target?.id === scene.id ? target.zone : null;
            if (!zone || !scenes) return;
            drop(event, dropParent(scenes, scene, zone, worldId), zone, scene.id);
          }}
        >
          <span
            className={folder ? "scene-icon scene-tree-fold" : "scene-icon"}
            style={tintStyle(scene.tint) as CSSProperties}
            title={folder ? (row.open ? "Fold" : `Unfold: ${inside} inside`) : undefined}
            onClick={(event) => {
              if (!folder || collapsed) return;
              event.stopPropagation();
              props.onToggle(scene.id);
            }}
          >
            <SceneIcon name={scene.icon_name} url={scene.icon_url} size={14} className="scene-glyph" />
            {folder ? (
              <span className={row.open ? "scene-fold-chevron open" : "scene-fold-chevron"}>
                <ChevronRightIcon />
              </span>
            ) : null}
          </span>
          <SceneName scene={scene} guest={guest} />
          {waits > 0 ? (
            <span
              className="scene-waits"
              title={waits === 1 ? "1 scene needs you" : `${waits} scenes need you`}
              aria-label={waits === 1 ? "1 scene needs you" : `${waits} scenes need you`}
            />
          ) : null}
          {folder && !row.open ? (
            <span className="scene-tree-count" aria-label={`${inside} inside`}>
              {inside}
            </span>
          ) : null}
        </button>
      </li>
    );
  };

  const recent = sections?.recent ?? [];
  const shownRecent = showAll ? recent : recent.slice(0, RECENT_SHOWN);
  const topAllowed = !!dragged && !!scenes && topDropAllowed(scenes, dragged, worldId);

  return (
    <div className="scene-tree">
      {guest ? null : (
        <>
          <button type="button" className={props.home ? "sidebar-activity active" : "sidebar-activity"} title="The world's own page" onClick={props.onHome}>
            <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinejoin="round" aria-hidden="true">
              <path d={HOUSE} />
            </svg>
            <span className="sidebar-label">Home</span>
          </button>
          <div className={props.drafting ? "sidebar-new active" : "sidebar-new"}>
            <button
              type="button"
              className="sidebar-new-main"
              title={`New scene (${props.newShortcut ?? "C"}): no name needed, it starts in Recent`}
              onClick={() => props.onNew(false)}
            >
              <ComposeIcon />
              <span className="sidebar-label">New scene</span>
            </button>
            <button
              type="button"
              className="sidebar-new-private"
              aria-label="New private scene"
              title={`New private scene (${props.newPrivateShortcut ?? chordLabel("shift+c")}): only you, until you invite someone`}
              onClick={() => props.onNew(true)}
            >
              <LockIcon size={13} />
            </button>
          </div>
        </>
      )}
      <div
        className="sidebar-scroll"
        onContextMenu={(event) => {
          if ((event.target as HTMLElement).closest(".scene-row")) return;
          event.preventDefault();
          props.onBackgroundMenu(event);
        }}
      >
        {recent.length > 0 ? (
          <>
            <div className="sidebar-section-label">Recent</div>
            <ul className="scene-list scene-list-recent" aria-label="Recent">
              {shownRecent.map((scene) => (
                <li key={scene.id} className="scene-recent-item">
                  <button
                    type="button"
                    className={rowClasses(scene, ["scene-recent-row"])}
                    title={scene.name}
                    aria-current={scene.id === selectedSceneId ? "page" : undefined}
                    draggable={canArrange && ofWorld(scene)}
                    onClick={(event) => click(event, scene)}
                    onContextMenu={(event) => menu(event, scene)}
                    onDragStart={(event) => startDrag(event, scene)}
                    onDragEnd={endDrag}
                  >
                    <span className="scene-name-text">{scene.name}</span>
                  </button>
                  <span className="scene-recent-actions">
                    <button type="button" aria-label="Pin" title="Pin" onClick={() => props.onPin(scene, true)}>
                      <PinIcon />
                    </button>
                    <button type="button" aria-label="Archive" title="Archive" onClick={() => props.onArchive(scene)}>
                      <ArchiveIcon />
                    </button>
                  </span>
                </li>
              ))}
            </ul>
            {recent.length > RECENT_SHOWN ? (
              <button type="button" className="sidebar-more" onClick={() => setShowAll((all) => !all)}>
                {showAll ? "Show less" : "Show more"}
              </button>
            ) : null}
          </>
        ) : null}
        <div
          className={["sidebar-section-label", "sidebar-pinned-label", target?.id === TOP_TARGET ? "drop-into" : ""].filter(Boolean).join(" ")}
          title={dragged ? "Drop here to move it back to the top" : undefined}
          onDragOver={(event) => {
            if (!topAllowed) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = "move";
            if (target?.id !== TOP_TARGET) setTarget({ id: TOP_TARGET, zone: "into" });
          }}
          onDragLeave={(event) => leave(event, TOP_TARGET)}
          onDrop={(event) => topAllowed && drop(event, worldId, "into", null)}
        >
          Pinned
        </div>
        <ul className="scene-list scene-list-pinned" aria-label="Pinned">
          {scenes === null && !props.error
            ? Array.from({ length: 5 }, (_, i) => (
                <li key={i} className="scene-skeleton" aria-hidden="true">
                  <span className="scene-skeleton-glyph" />
                  <span className="scene-skeleton-text" />
                </li>
              ))
            : null}
          {props.error ? <li className="scene-tree-error error">{props.error}</li> : null}
          {!props.error && sections ? sections.rows.map(renderRow) : null}
        </ul>
      </div>
      {visiblePicks.length > 0 ? (
        <div className="scene-pick-hint">
          {visiblePicks.length} picked
          {canArrange ? (
            <>
              {" · "}
              <kbd>{chordLabel("mod+g")}</kbd> group
            </>
          ) : null}
          {" · "}
          <kbd>esc</kbd>
        </div>
      ) : null}
    </div>
  );
}
