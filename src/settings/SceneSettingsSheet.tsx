import { SheetCard } from "../ui/SheetCard";
import type { Scene } from "../lib/types";
import { DrawnIconReview } from "../sceneIdentity/DrawnIconReview";

// Stand-in until the settings sheet is built: the sheet opens and closes, and names what it is for.
export function SceneSettingsSheet({
  scene,
  onClose,
  isWorld,
}: {
  scene: Scene | null;
  section: string;
  onSection: (section: string) => void;
  onClose: () => void;
  onUpdated: (scene: Scene) => void;
  isWorld?: boolean;
}) {
  return (
    <SheetCard item={scene} title="Settings" size="form" className="settings-panel" onClose={onClose}>
      {(item) => (
        <>
          <p className="muted">
            {isWorld ? "World" : "Scene"} settings of {item.name}
          </p>
          <section aria-label="Icons">
            <h3>Icons</h3>
            <DrawnIconReview scene={item} />
          </section>
        </>
      )}
    </SheetCard>
  );
}
