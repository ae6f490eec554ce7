import type { Scene } from "../lib/types";

// The design of a scene or world: the settings sheet shows it for the "design" section.
export function DesignSection({ scene, isWorld }: { scene: Scene; isWorld: boolean }) {
  return (
    <section className="design-section" data-design-scene={scene.id}>
      <p className="muted">{isWorld ? "The world's design" : "This scene's design"}</p>
    </section>
  );
}
