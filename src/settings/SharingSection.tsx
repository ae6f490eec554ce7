import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { contentHref } from "../lib/contentAddress";
import { scenesApi } from "../lib/api/scenes";
import { openExternal } from "../lib/openExternal";
import type { Scene } from "../lib/types";
import { ConfirmButton } from "../ui/ConfirmButton";
import { SettingsLine, SettingsSwitch } from "../ui/SettingsLine";
import type { SceneSettingsModel } from "./useSceneSettings";

export type PublicAddress = { url?: string; on?: boolean; shows?: { name?: string } | null; would_show?: { name?: string } | null; may_change?: boolean };

const withoutScheme = (url: string) => url.replace(/^https?:\/\//i, "");

function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

export function usePublicAddress(sceneId: string) {
  const [address, setAddress] = useState<PublicAddress | null>(null);
  const [saving, setSaving] = useState(false);
  const current = useRef(sceneId);
  current.current = sceneId;

  const load = useCallback(() => {
    const id = sceneId;
    scenesApi.publicAddress(id).then(
      (answer) => {
        if (current.current === id) setAddress(answer as PublicAddress);
      },
      () => {
        if (current.current === id) setAddress(null);
      },
    );
  }, [sceneId]);

  useEffect(() => {
    setAddress(null);
    load();
  }, [load]);

  const turn = useCallback(
    async (on: boolean, setError: (error: string | null) => void) => {
      if (on && address?.url) {
        const page = address.would_show?.name ?? "";
        if (!window.confirm(`Anyone who opens ${withoutScheme(address.url)} will see “${page}”. Publish it?`)) return;
      }
      const id = sceneId;
      setSaving(true);
      setError(null);
      try {
        const answer = (await scenesApi.setPublicAddress(id, on)) as PublicAddress;
        if (current.current === id) setAddress(answer);
      } catch (failure) {
        if (current.current === id) setError(errorText(failure));
      } finally {
        if (current.current === id) setSaving(false);
      }
    },
    [address, sceneId],
  );

  return { address, saving, load, turn };
}

type Unpublish = { state: "idle" } | { state: "running" } | { state: "done"; count: number };

export function SharingSection({ scene, isWorld, model }: { scene: Scene; isWorld: boolean; model: SceneSettingsModel }) {
  const { address, saving, load, turn } = usePublicAddress(scene.id);
  const [unpublish, setUnpublish] = useState<Unpublish>({ state: "idle" });
  const [forId, setForId] = useState(scene.id);
  if (forId !== scene.id) {
    setForId(scene.id);
    setUnpublish({ state: "idle" });
  }
  const { setError } = model;

  const turnOffAll = async () => {
    const id = scene.id;
    setUnpublish({ state: "running" });
    setError(null);
    try {
      const answer = (await scenesApi.unpublishLink(id)) as { revokedAssets?: number };
      setUnpublish({ state: "done", count: typeof answer?.revokedAssets === "number" ? answer.revokedAssets : 0 });
      load();
    } catch (failure) {
      setUnpublish({ state: "idle" });
      setError(errorText(failure));
    }
  };

  const whose = isWorld ? "world's" : "scene's";
  return (
    <div className="settings-lines">
      {address?.url ? <PublicSite address={address as PublicAddress & { url: string }} isWorld={isWorld} saving={saving} onTurn={(on) => void turn(on, setError)} /> : null}
      <SettingsLine title="Turn off every link" sub={`The ${whose} public page and every cell link it handed out, at once.`}>
        {unpublish.state === "idle" ? (
          <ConfirmButton className="settings-button danger" label="Turn off all" confirmLabel="Sure? Turn off all" armedMs={4000} onConfirm={() => void turnOffAll()} />
        ) : (
          <button type="button" className="settings-button danger" disabled>
            {unpublish.state === "running"
              ? "Turning off…"
              : unpublish.count === 0
                ? "Done: every link is off"
                : `Done: ${unpublish.count} cell link${unpublish.count === 1 ? "" : "s"} turned off`}
          </button>
        )}
      </SettingsLine>
    </div>
  );
}

function PublicSite({
  address,
  isWorld,
  saving,
  onTurn,
}: {
  address: PublicAddress & { url: string };
  isWorld: boolean;
  saving: boolean;
  onTurn: (on: boolean) => void;
}) {
  const shown = withoutScheme(address.url);
  const href = contentHref(address.url);
  const on = address.on === true;
  const mayChange = address.may_change === true;
  const showing = address.shows?.name;
  const wouldShow = address.would_show?.name;
  let text;
  if (on && showing) {
    text = (
      <>
        Anyone who opens{" "}
        <a
          href={href}
          onClick={(event) => {
            event.preventDefault();
            if (isWebAddress(href)) void openExternal(href);
          }}
        >
          {shown}
        </a>{" "}
        sees “{showing}”.
      </>
    );
  } else if (!on && wouldShow) text = `Publish “${wouldShow}” at ${shown} for anyone who knows the address.`;
  else text = `Move a page into ${isWorld ? "this world's" : "this scene's"} Public layer; the first one becomes the site at ${shown}.`;
  return (
    <SettingsSwitch
      title="Public site"
      sub={
        <>
          {text}
          {mayChange ? null : " Only admins can change this."}
        </>
      }
      value={on}
      disabled={!mayChange || saving || !(on || wouldShow)}
      onChange={onTurn}
    />
  );
}
