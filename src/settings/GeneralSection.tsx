import type { Scene } from "../lib/types";
import { DEFAULT_SERVER } from "../lib/server";
import { SettingsLine, SettingsSwitch } from "../ui/SettingsLine";
import { useCommitField } from "./settingsField";
import type { SceneSettingsModel } from "./useSceneSettings";

/** The host shown in addresses: the built-in service's, whichever server this client talks to. */
export function publicHost(): string {
  try {
    return new URL(DEFAULT_SERVER).host;
  } catch {
    return DEFAULT_SERVER;
  }
}

export function GeneralSection({
  scene,
  isWorld,
  worldSlug,
  model,
}: {
  scene: Scene;
  isWorld: boolean;
  worldSlug: string | null;
  model: SceneSettingsModel;
}) {
  const nameField = useCommitField({ commit: model.commitName, revert: model.revertName });
  const handleField = useCommitField({ commit: model.commitHandle, revert: model.revertHandle });
  const descriptionField = useCommitField({ commit: model.commitDescription, revert: () => undefined, enterLeaves: false });
  const host = publicHost();
  const where = isWorld ? "in this world" : "in this scene";
  return (
    <div className="settings-lines">
      <SettingsLine title="Name">
        <input
          {...nameField}
          className="settings-input"
          aria-label={isWorld ? "World name" : "Scene name"}
          spellCheck={false}
          value={model.name}
          onChange={(event) => model.setName(event.target.value)}
        />
      </SettingsLine>
      {isWorld && scene.slug ? (
        <SettingsLine title="Address" sub="The world's link; its scenes sit under it.">
          <code className="settings-address">
            {host}/{scene.slug}
          </code>
        </SettingsLine>
      ) : null}
      {!isWorld && scene.slug ? (
        <SettingsLine
          title="Address"
          sub={`${host}/${worldSlug || "…"}/${model.handle || "…"}. Old links keep opening it.`}
        >
          <input
            {...handleField}
            className="settings-input settings-mono"
            aria-label="Scene handle"
            spellCheck={false}
            autoCapitalize="off"
            autoCorrect="off"
            value={model.handle}
            onChange={(event) => model.setHandle(event.target.value)}
          />
        </SettingsLine>
      ) : null}
      <h3 className="settings-heading">What it's for</h3>
      <p className="settings-muted">
        The agent reads this before every job {where}. Say what you do, which sources to trust, and how you like things written.
      </p>
      <textarea
        {...descriptionField}
        className="settings-textarea"
        rows={6}
        aria-label="What it's for"
        placeholder={
          isWorld
            ? "What this world is for: your company, your work, the sources you trust."
            : "What this scene is for: tone, sources to prefer, conventions."
        }
        value={model.description}
        onChange={(event) => model.setDescription(event.target.value)}
      />
      <h3 className="settings-heading">Notifications</h3>
      <SettingsSwitch
        title="Job completion alerts"
        sub="A push notification when a job here finishes."
        value={model.notify}
        onChange={model.setNotify}
      />
    </div>
  );
}
