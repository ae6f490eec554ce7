import type { Scene } from "../lib/types";
import { MembersEditor } from "./MembersEditor";

export type MembersSectionProps = { scene: Scene; isWorld?: boolean };

export function MembersSection({ scene, isWorld = false }: MembersSectionProps) {
  return (
    <section className="settings-card members-section" aria-label="Members">
      <MembersEditor sceneId={scene.id} isWorld={isWorld} inheritsWorldRoles={!isWorld && scene.is_visible_to_org !== false} knownRole={scene.user_role} />
    </section>
  );
}
