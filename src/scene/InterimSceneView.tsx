import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { scenesApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { readCachedScene, writeCachedScene } from "../lib/sceneCache";
import { useSceneStream } from "../lib/sceneStream";
import type { Scene, SceneDelta } from "../lib/types";
import { navigateTo, pathForSlugs, pushQueryParam, slugMatches, useQueryParam } from "../lib/urlState";
import { InterimCellPanel } from "./InterimCellPanel";
import { mergeSceneDelta, type SceneSnapshot } from "./mergeSceneDelta";

// The interim workspace's scene view until the scene page is built: a world's scenes as links, and
// an open scene's name and cell names, shown from the cache at once, brought up to date with the
// changes since the cached head and kept live by the scene's stream.

/** A link inside the client: a plain click moves without a reload; other clicks stay the browser's. */
export function SlugLink({ worldSlug, sceneSlug, children }: { worldSlug?: string; sceneSlug?: string; children: string }) {
  const current = window.location.pathname === pathForSlugs(worldSlug, sceneSlug);
  const follow = (event: MouseEvent<HTMLAnchorElement>) => {
    if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    navigateTo({ worldSlug, sceneSlug });
  };
  return (
    <a href={pathForSlugs(worldSlug, sceneSlug)} aria-current={current ? "page" : undefined} onClick={follow}>
      {children}
    </a>
  );
}

function childrenOf(scenes: Scene[], parentId: string): Scene[] {
  return scenes
    .filter((scene) => scene.parent_id === parentId && !scene.is_archived)
    .sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0));
}

function SceneLinks({ world, scenes, parentId }: { world: Scene; scenes: Scene[]; parentId: string }) {
  const children = childrenOf(scenes, parentId);
  if (children.length === 0) return null;
  return (
    <ul>
      {children.map((scene) => (
        <li key={scene.id}>
          <SlugLink worldSlug={world.slug} sceneSlug={scene.slug}>
            {scene.name}
          </SlugLink>
          <SceneLinks world={world} scenes={scenes} parentId={scene.id} />
        </li>
      ))}
    </ul>
  );
}

/** A world's scenes, and the scene the address names. */
export function InterimWorldView({ world, sceneSlug }: { world: Scene; sceneSlug: string | null }) {
  const [scenes, setScenes] = useState<Scene[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    scenesApi.children(world.id).then(
      (list) => live && setScenes(list),
      (failure: unknown) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [world.id]);

  const scene = sceneSlug && scenes ? (scenes.find((candidate) => slugMatches(candidate, sceneSlug)) ?? null) : null;

  return (
    <section className="interim-world" aria-label={world.name}>
      <h2>{world.name}</h2>
      {error ? <p className="error pad">{error}</p> : null}
      {scenes === null && !error ? <p className="muted">Loading scenes…</p> : null}
      {scenes !== null ? (
        <nav aria-label="Scenes">
          <SceneLinks world={world} scenes={scenes} parentId={world.id} />
        </nav>
      ) : null}
      {sceneSlug && scenes !== null && !scene ? <p className="muted">No scene at this address.</p> : null}
      {scene ? <InterimSceneView key={scene.id} scene={scene} /> : null}
    </section>
  );
}

/** One scene's name and cells, live. */
export function InterimSceneView({ scene }: { scene: Scene }) {
  const [snapshot, setSnapshot] = useState<SceneSnapshot | null>(() => readCachedScene<SceneSnapshot>(scene.id));
  const latest = useRef(snapshot);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const apply = useCallback(
    (delta: SceneDelta) => {
      const next = mergeSceneDelta(latest.current, delta);
      latest.current = next;
      setSnapshot(next);
      writeCachedScene(scene.id, next);
    },
    [scene.id],
  );

  useEffect(() => {
    let live = true;
    scenesApi.fetch(scene.id, latest.current?.state_hash).then(
      (delta) => {
        if (!live) return;
        apply(delta);
        setError(null);
        setLoaded(true);
      },
      (failure: unknown) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [scene.id, apply]);

  // The stream starts from the head the first fetch brought, so no change falls between the two.
  useSceneStream({ sceneId: scene.id, head: snapshot?.state_hash ?? null, onFetch: apply, enabled: loaded });

  const [openCellId] = useQueryParam("asset");
  const openCell = openCellId ? (snapshot?.assets.find((cell) => cell.id === openCellId) ?? null) : null;
  const name = typeof snapshot?.name === "string" ? snapshot.name : scene.name;
  return (
    <article className="interim-scene" aria-label={name}>
      <h3>{name}</h3>
      {error ? <p className="error pad">{error}</p> : null}
      {snapshot === null && !error ? <p className="muted">Loading cells…</p> : null}
      {snapshot !== null && snapshot.assets.length === 0 ? <p className="muted">No cells yet.</p> : null}
      {snapshot !== null && snapshot.assets.length > 0 ? (
        <ul aria-label="Cells">
          {snapshot.assets.map((cell) => (
            <li key={cell.id}>
              <button type="button" className="interim-cell-link" onClick={() => pushQueryParam("asset", cell.id)}>
                {cell.name}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      {openCell ? <InterimCellPanel key={openCell.id} cell={openCell} sceneId={scene.id} onClose={() => pushQueryParam("asset", null)} /> : null}
    </article>
  );
}
