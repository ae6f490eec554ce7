import { SheetCard } from "../ui/SheetCard";
import type { Scene } from "../lib/types";

// Stand-in until moving and copying is built: the places of this world to nest the scene in.
export function MoveSceneSheet({
  scene,
  mode,
  world,
  worldScenes,
  onClose,
  onNest,
}: {
  scene: Scene | null;
  mode: "move" | "copy";
  world: Scene | null;
  worldScenes: Scene[] | null;
  worlds: Scene[] | null;
  onClose: () => void;
  onNest: (scene: Scene, parentId: string) => void;
  onDone: (sceneId: string, targetWorld: Scene) => void;
}) {
  const places = world ? [world, ...(worldScenes ?? [])] : [];
  return (
    <SheetCard item={scene} title={(item) => `${mode === "move" ? "Move" : "Copy"} ${item.name}`} size="list" onClose={onClose}>
      {(item) =>
        mode === "move" ? (
          <ul aria-label="Places">
            {places
              .filter((place) => place.id !== item.id && place.id !== item.parent_id)
              .map((place) => (
                <li key={place.id}>
                  <button
                    type="button"
                    onClick={() => {
                      onNest(item, place.id);
                      onClose();
                    }}
                  >
                    {place.name}
                  </button>
                </li>
              ))}
          </ul>
        ) : (
          <p className="muted">Copying to another world comes later.</p>
        )
      }
    </SheetCard>
  );
}
