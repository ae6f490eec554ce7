import { useCallback, useLayoutEffect, useState, type CSSProperties } from "react";
import { SceneIcon } from "../icons/Icon";
import { ChevronRightIcon, LockIcon, PeopleIcon } from "../icons/inlineIcons";
import { relativeAge } from "../lib/jobStatus";
import type { Scene } from "../lib/types";
import { safeSetItem } from "../lib/sceneCache";
import { tintStyle } from "../ui/colors";
import { childrenOf, coverLine, sceneCoverLine, worldPageScenes, type CoverLine } from "../lib/sceneTree";
import { CountedSection } from "./CountedSection";
import { activityLine, sceneCountLine } from "./sceneLines";

// Cards of the scenes under a scene, and the world page's ranked list of its scenes.

const COLUMN = 240;
const GAP = 10;
const SHOW_ALL_PREFIX = "tovrel.home.allScenes.";

export const fitColumns = (width: number): number => Math.max(1, Math.floor((width + GAP) / (COLUMN + GAP)));

/** How many cards fit across the box; 4 until it is measured. */
export function useFitColumns(): [number, (element: HTMLElement | null) => void] {
  const [columns, setColumns] = useState(4);
  const [box, setBox] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!box) return;
    const measure = () => setColumns(fitColumns(box.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, [box]);
  return [columns, setBox];
}

function readShowAll(worldId: string): boolean {
  try {
    return localStorage.getItem(SHOW_ALL_PREFIX + worldId) === "1";
  } catch {
    return false;
  }
}

export function useShowAllScenes(worldId: string): [boolean, (on: boolean) => void] {
  const [on, setOn] = useState(() => readShowAll(worldId));
  const set = useCallback(
    (next: boolean) => {
      setOn(next);
      try {
        if (next) safeSetItem(SHOW_ALL_PREFIX + worldId, "1");
        else localStorage.removeItem(SHOW_ALL_PREFIX + worldId);
      } catch {
        // The choice still holds for this visit.
      }
    },
    [worldId],
  );
  return [on, set];
}

export type WorldScenesPlan = { shown: Scene[]; more: boolean; limit: number };

/** Which scenes the world page shows: the ranked ones up to the limit, with room for "All n scenes". */
export function worldScenesPlan(all: readonly Scene[], top: readonly Scene[], columns: number, showAll: boolean): WorldScenesPlan {
  const limit = Math.max(4, 2 * columns);
  const ranked = worldPageScenes(all, limit);
  const topIds = new Set(top.map((scene) => scene.id));
  const more = top.length > limit - 1 || ranked.some((scene) => !topIds.has(scene.id));
  const shown = showAll ? [...top] : more ? ranked.slice(0, limit - 1) : ranked;
  return { shown, more, limit };
}

const age = (time: string) => relativeAge(time);

function CoverSub({ line }: { line: CoverLine }) {
  return (
    <>
      <span className={`child-scene-sub cover-line ${line.kind}`}>
        <span className="cover-line-mark" aria-hidden="true">
          {line.kind === "needs" ? "●" : "◌"}
        </span>
        <b>{line.kind === "needs" ? line.verb : "Running"}</b> {line.title}
      </span>
      {line.in ? <span className="child-scene-sub cover-line-in">in {line.in.name}</span> : null}
    </>
  );
}

export function ChildSceneCard({ scene, cover, fallback, onOpen }: { scene: Scene; cover: CoverLine | null; fallback: string; onOpen: (scene: Scene) => void }) {
  return (
    <button type="button" className="child-scene" title={`Open ${scene.name}`} onClick={() => onOpen(scene)}>
      <span className="scene-icon" style={tintStyle(scene.tint) as CSSProperties}>
        <SceneIcon name={scene.icon_name} url={scene.icon_url} size={18} />
      </span>
      <span className="child-scene-name">
        {scene.name}
        {scene.is_visible_to_org === false ? (
          <span className="scene-name-lock" title="Private: only its people can see it">
            <LockIcon size={11} />
          </span>
        ) : null}
        {(scene.guest_count ?? 0) > 0 ? (
          <span className="scene-name-shared" title="Someone outside the world is in this scene">
            <PeopleIcon size={11} />
          </span>
        ) : null}
      </span>
      {cover ? <CoverSub line={cover} /> : <span className="child-scene-sub">{fallback}</span>}
    </button>
  );
}

export function ChildScenes({ children, all, onOpen }: { children: Scene[]; all: Scene[]; onOpen: (scene: Scene) => void }) {
  if (children.length === 0) return null;
  return (
    <CountedSection label="Scenes" count={children.length}>
      <div className="child-scenes">
        {children.map((scene) => (
          <ChildSceneCard key={scene.id} scene={scene} cover={coverLine(all, scene)} fallback={sceneCountLine(scene, childrenOf(all, scene.id).length, age)} onOpen={onOpen} />
        ))}
      </div>
    </CountedSection>
  );
}

export function WorldScenes({ all, top, worldId, onOpen }: { all: Scene[]; top: Scene[]; worldId: string; onOpen: (scene: Scene) => void }) {
  const [columns, measure] = useFitColumns();
  const [showAll, setShowAll] = useShowAllScenes(worldId);
  const { shown, more } = worldScenesPlan(all, top, columns, showAll);
  if (shown.length === 0) return null;
  const byId = new Map(all.map((scene) => [scene.id, scene]));
  const fallback = (scene: Scene) => {
    const parent = scene.parent_id && scene.parent_id !== worldId ? byId.get(scene.parent_id) : undefined;
    return parent ? `in ${parent.name} · ${activityLine(scene, age)}` : activityLine(scene, age);
  };
  return (
    <section className="canvas-section">
      <div className="section-label">
        Scenes
        {showAll ? (
          <button type="button" className="section-meta section-meta-button" onClick={() => setShowAll(false)}>
            Show fewer
          </button>
        ) : null}
      </div>
      <div className="child-scenes" ref={measure}>
        {shown.map((scene) =>
          showAll ? (
            <ChildSceneCard key={scene.id} scene={scene} cover={coverLine(all, scene)} fallback={sceneCountLine(scene, childrenOf(all, scene.id).length, age)} onOpen={onOpen} />
          ) : (
            <ChildSceneCard key={scene.id} scene={scene} cover={sceneCoverLine(scene)} fallback={fallback(scene)} onOpen={onOpen} />
          ),
        )}
        {!showAll && more ? (
          <button type="button" className="child-scene child-scene-all" onClick={() => setShowAll(true)}>
            All {top.length} scenes
            <ChevronRightIcon />
          </button>
        ) : null}
      </div>
    </section>
  );
}
