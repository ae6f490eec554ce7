import { ChevronRightIcon } from "../icons/inlineIcons";
import type { Scene } from "../lib/types";

const Separator = () => (
  <span className="scene-crumb-sep" aria-hidden="true">
    <ChevronRightIcon />
  </span>
);

/** Where a scene sits: its world (while the sidebar is folded away) and the scenes above it. */
export function SceneCrumbs({ world, above, onOpen }: { world: Scene | null; above: Scene[]; onOpen: (scene: Scene) => void }) {
  if (!world && above.length === 0) return null;
  return (
    <nav className="scene-crumbs" aria-label="Where this scene is">
      {world ? (
        <button type="button" className="scene-crumb scene-crumb-world" title={`Open ${world.name}`} onClick={() => onOpen(world)}>
          {world.name}
        </button>
      ) : null}
      {above.map((scene, at) => (
        <span key={scene.id} style={{ display: "contents" }}>
          {world || at > 0 ? <Separator /> : null}
          <button type="button" className="scene-crumb" title={`Open ${scene.name}`} onClick={() => onOpen(scene)}>
            {scene.name}
          </button>
        </span>
      ))}
      <Separator />
    </nav>
  );
}
