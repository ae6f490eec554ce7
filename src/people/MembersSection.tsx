import type { Scene } from "../lib/types";

export type MembersSectionProps = { scene: Scene; isWorld?: boolean };

// The settings sheet's card that holds the members editor of the scene or world.
export function MembersSection({ scene, isWorld = false }: MembersSectionProps) {
  return (
    <section className="settings-card members-section" aria-label="Members">
      <p className="muted">
        People of this {isWorld ? "world" : "scene"}: {scene.name}
      </p>
    </section>
  );
}
