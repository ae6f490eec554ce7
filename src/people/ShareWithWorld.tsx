import { useEffect, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { mountsApi } from "../lib/api/people";
import { useCopied } from "../ui/useCopied";
import { bareLink, shortDate } from "./inviteSummaries";
import { SettingsLine as Line, SettingsSwitch as Switch } from "../ui/SettingsLine";
import { COPIED_MS, COPY_REFUSED } from "./useSectionActions";

export type ShareWithWorldProps = { sceneId: string; firstShare: boolean };

type MountLink = { url: string; expiresAt?: string | null; viewOnly: boolean };

export function ShareWithWorld({ sceneId, firstShare }: ShareWithWorldProps) {
  const [viewOnly, setViewOnly] = useState(false);
  const [shareExisting, setShareExisting] = useState(false);
  const [made, setMade] = useState<MountLink | null>(null);
  const [making, setMaking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [copied, copy] = useCopied(COPIED_MS, () => setError(COPY_REFUSED));

  useEffect(() => setMade(null), [sceneId]);

  async function make() {
    setMaking(true);
    setError(null);
    try {
      const answer = (await mountsApi.createLink(sceneId, { role_cap: viewOnly ? "viewer" : "member", share_existing: shareExisting })) as { url?: string; expiresAt?: string | null };
      if (answer?.url) setMade({ url: answer.url, expiresAt: answer.expiresAt, viewOnly });
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setMaking(false);
    }
  }

  return (
    <div className="share-with-world">
      <h3 className="settings-heading">Share with another world</h3>
      <p className="settings-hint">Send the link to their admin. It works once, for 14 days: they open it and pick their world.</p>
      {made ? (
        <Line title={<span className="settings-link">{bareLink(made.url)}</span>} sub={`Works once · until ${shortDate(made.expiresAt)} · they join as ${made.viewOnly ? "viewers" : "members"}`}>
          <button type="button" className="settings-button" onClick={() => copy(made.url)}>
            {copied ? "Copied" : "Copy"}
          </button>
        </Line>
      ) : (
        <>
          <Switch title="They can only look" sub={viewOnly ? "Their people join as viewers." : "Off: their people work in it as members."} value={viewOnly} onChange={setViewOnly} />
          {firstShare ? (
            <Switch
              title="Share what's here now"
              sub={shareExisting ? "Everything here stays in Shared: they see it as soon as they join." : "Off: everything here moves to Our side. They see nothing until you move it to Team."}
              value={shareExisting}
              onChange={setShareExisting}
            />
          ) : null}
          <Line title="Link for their admin">
            <button type="button" className="settings-button" disabled={making} onClick={() => void make()}>
              {making ? "Making…" : "Make a link"}
            </button>
          </Line>
        </>
      )}
      {error ? (
        <p className="settings-error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
