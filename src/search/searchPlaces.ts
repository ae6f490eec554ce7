import type { FullScene, Scene } from "../lib/types";

/** One scene or world the local index covers; `full` is a snapshot the caller already holds. */
export type SearchPlace = {
  scene: Scene;
  worldSlug: string | null;
  sceneSlug: string | null;
  worldName: string | null;
  full?: FullScene;
};

/** The current world's scenes, the selected one first, then every world itself. */
export function searchPlaces(
  worlds: readonly Scene[],
  world: Scene | null,
  scenes: readonly Scene[],
  selectedId: string | null,
): SearchPlace[] {
  const here = world
    ? [...scenes.filter((s) => s.id === selectedId), ...scenes.filter((s) => s.id !== selectedId)].map((scene) => ({
        scene,
        worldSlug: world.slug ?? null,
        sceneSlug: scene.slug ?? null,
        worldName: world.name,
      }))
    : [];
  return [...here, ...worlds.map((w) => ({ scene: w, worldSlug: w.slug ?? null, sceneSlug: null, worldName: w.name }))];
}
