import { useCallback, useEffect, useState } from "react";
import { mountsApi } from "../lib/api/people";
import type { Scene } from "../lib/types";
import { ConfirmButton } from "../ui/ConfirmButton";
import { mountSummary, otherWorldsForm, type Mount, type MountsView } from "./inviteSummaries";
import { SettingsLine as Line, SettingsSwitch as Switch } from "../ui/SettingsLine";
import { ShareWithWorld } from "./ShareWithWorld";
import { useSectionActions } from "./useSectionActions";

export type OtherWorldsSectionProps = { scene: Scene };

// Stopping a share takes the scene from another company: a second press confirms it.
const CONFIRM_MS = 4_000;

export function OtherWorldsSection({ scene }: OtherWorldsSectionProps) {
  const sceneId = scene.id;
  const [view, setView] = useState<MountsView | null | "failed">(null);
  const [reloads, setReloads] = useState(0);
  const reload = useCallback(() => setReloads((n) => n + 1), []);
  const { busy, error, run } = useSectionActions(reload);

  useEffect(() => setView(null), [sceneId]);
  useEffect(() => {
    let live = true;
    mountsApi.list(sceneId).then(
      (answer) => live && setView(answer && typeof answer === "object" ? (answer) : "failed"),
      () => live && setView((now) => (now === null ? "failed" : now)),
    );
    return () => {
      live = false;
    };
  }, [sceneId, reloads]);

  if (view === null || view === "failed") return null;
  const form = otherWorldsForm(view);
  if (form.kind === "none") return null;
  const errorLine = error ? (
    <p className="settings-error" role="alert">
      {error}
    </p>
  ) : null;

  if (form.kind === "guest") {
    const mount: Mount = form.mount;
    const home = view.home_world?.name ?? "";
    const own = mount.world_name ?? "";
    return (
      <section className="other-worlds-section">
        <h3 className="settings-heading">Shared from {home}</h3>
        <p className="settings-hint">
          {home} shares this scene with {own}. What you make here starts on Our side, which only {own} reads. Move it to Team for {home} to see it.
        </p>
        <Switch
          title={`Everyone in ${own} can open it`}
          sub={`Off: only ${own}'s owners and admins. They join as ${mount.role_cap === "viewer" ? "viewers" : "members"}.`}
          value={mount.is_visible_to_org !== false}
          disabled={busy !== null}
          onChange={(on) => void run("visible", () => mountsApi.setVisible(sceneId, mount.world_id, on))}
        />
        <Line title={`Remove from ${own}`} sub={`Your people lose the scene. What they made on your side stays in it, out of ${home}'s sight.`}>
          <ConfirmButton
            label={busy === "remove" ? "Removing…" : "Remove"}
            confirmLabel="Sure? Remove"
            armedMs={CONFIRM_MS}
            disabled={busy !== null}
            onConfirm={() => void run("remove", () => mountsApi.stop(sceneId, mount.world_id))}
          />
        </Line>
        {errorLine}
      </section>
    );
  }

  const mounts = view.mounts ?? [];
  return (
    <section className="other-worlds-section">
      <h3 className="settings-heading">Other worlds</h3>
      <p className="settings-hint">
        Another company works in this scene from their own world. Each world has a side the other can&apos;t read, and what anyone makes starts there. Moving it to Team shows it to both.
      </p>
      {mounts.map((mount) => {
        const key = `stop:${mount.world_id}`;
        return (
          <Line key={mount.world_id} title={mount.world_name} sub={mountSummary(mount)}>
            {view.can_stop ? (
              <ConfirmButton
                label={busy === key ? "Stopping…" : "Stop sharing"}
                confirmLabel="Sure? Stop sharing"
                armedMs={CONFIRM_MS}
                disabled={busy !== null}
                onConfirm={() => void run(key, () => mountsApi.stop(sceneId, mount.world_id))}
              />
            ) : null}
          </Line>
        );
      })}
      {view.can_share ? <ShareWithWorld sceneId={sceneId} firstShare={mounts.length === 0} /> : null}
      {errorLine}
    </section>
  );
}
