import { SettingsLine, SettingsSwitch } from "../ui/SettingsLine";
import { ruleSub, ruleTitle } from "./settingsModel";
import type { SceneSettingsModel } from "./useSceneSettings";

export function ApprovalsSection({ model }: { model: SceneSettingsModel }) {
  return (
    <div className="settings-lines">
      <SettingsSwitch
        title="Ask before actions run"
        sub="Sends, writes and payments wait until a member approves them."
        value={model.approve}
        onChange={model.setApprove}
      />
      <h3 className="settings-heading">Always allowed</h3>
      <p className="settings-muted">
        {model.rules.length === 0
          ? "Nothing yet. On a step waiting for approval, open the menu beside Approve and choose this scene; the rule lands here."
          : "These run without asking. Each came from choosing this scene in the menu beside Approve, on a step that waited."}
      </p>
      {model.rules.map((rule, index) => (
        <SettingsLine key={`${index}:${rule.tool}:${rule.prefix ?? ""}`} title={<code>{ruleTitle(rule)}</code>} sub={ruleSub(rule)}>
          <button type="button" className="settings-button" aria-label={`Remove rule ${index + 1}`} onClick={() => model.removeRule(index)}>
            Remove
          </button>
        </SettingsLine>
      ))}
    </div>
  );
}
