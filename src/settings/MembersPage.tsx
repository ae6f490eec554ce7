import type { Scene } from "../lib/types";
import { InviteLinkSection } from "../people/InviteLinkSection";
import { MembersSection } from "../people/MembersSection";
import { OtherWorldsSection } from "../people/OtherWorldsSection";
import { SettingsSwitch } from "../ui/SettingsLine";
import type { SceneSettingsModel } from "./useSceneSettings";

export function MembersPage({ scene, isWorld, model }: { scene: Scene; isWorld: boolean; model: SceneSettingsModel }) {
  const manages = scene.user_role !== "member" && scene.user_role !== "viewer";
  return (
    <div className="settings-lines">
      {!isWorld ? (
        <SettingsSwitch
          title="Everyone in the world can open it"
          sub="Off: only the people below can open it. The world's admins see its name and cost, nothing else."
          value={model.visible}
          onChange={model.setVisible}
        />
      ) : null}
      {isWorld && manages ? (
        <SettingsSwitch
          title="Members can make scenes private"
          sub="Off: only owners and admins can. Scenes already private stay private."
          value={model.membersCanHide}
          onChange={model.setMembersCanHide}
        />
      ) : null}
      <MembersSection scene={scene} isWorld={isWorld} />
      <InviteLinkSection scene={scene} isWorld={isWorld} />
      {isWorld ? null : <OtherWorldsSection scene={scene} />}
    </div>
  );
}
