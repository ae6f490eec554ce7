import type { Scene } from "../lib/types";

export type InviteLinkSectionProps = { scene: Scene; isWorld?: boolean };

export function InviteLinkSection({ scene, isWorld = false }: InviteLinkSectionProps) {
  return (
    <section className="invite-link-section" data-scene={scene.id}>
      <h3 className="settings-heading">Invite with a link</h3>
      <p className="settings-hint">{isWorld ? "Post it where your people are." : "Whoever opens it asks to join this scene only."}</p>
    </section>
  );
}
