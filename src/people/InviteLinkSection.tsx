import { useCallback, useEffect, useState } from "react";
import { inviteLinksApi } from "../lib/api/people";
import type { Scene } from "../lib/types";
import { jobAge } from "../lib/jobStatus";
import { useCopied } from "../ui/useCopied";
import { bareLink, inviteLinkSummary, lastLinkNote, pickLinks, type InviteLink, type JoinRequest } from "./inviteSummaries";
import { SettingsLine as Line, SettingsSwitch as Switch } from "../ui/SettingsLine";
import { COPIED_MS, COPY_REFUSED, useSectionActions } from "./useSectionActions";

export type InviteLinkSectionProps = { scene: Scene; isWorld?: boolean };

type Loaded = { links: InviteLink[]; waiting: JoinRequest[] };

const listOf = <T,>(answer: unknown, key: string): T[] => {
  const found = (answer as Record<string, unknown> | null)?.[key];
  return Array.isArray(found) ? (found as T[]) : [];
};

export function InviteLinkSection({ scene, isWorld = false }: InviteLinkSectionProps) {
  const sceneId = scene.id;
  // null while loading; "failed" hides the section until another scene is shown.
  const [data, setData] = useState<Loaded | null | "failed">(null);
  const [reloads, setReloads] = useState(0);
  const reload = useCallback(() => setReloads((n) => n + 1), []);
  const { busy, error, setError, run } = useSectionActions(reload);
  const [copied, copy] = useCopied(COPIED_MS, () => setError(COPY_REFUSED));

  useEffect(() => setData(null), [sceneId]);
  useEffect(() => {
    let live = true;
    Promise.all([inviteLinksApi.list(sceneId), inviteLinksApi.waiting(sceneId)]).then(
      ([links, waiting]) => live && setData((now) => (now === "failed" ? now : { links: listOf<InviteLink>(links, "links"), waiting: listOf<JoinRequest>(waiting, "waiting") })),
      () => live && setData("failed"),
    );
    return () => {
      live = false;
    };
  }, [sceneId, reloads]);

  if (data === null || data === "failed") return null;
  const { current, last } = pickLinks(data.links);
  const acting = busy !== null;
  return (
    <section className="invite-link-section">
      {data.waiting.length > 0 ? (
        <>
          <h3 className="settings-heading">Waiting to join</h3>
          <p className="settings-hint">They opened your invite link and signed in. Nobody else is told until you decide.</p>
          {data.waiting.map((request) => (
            <Line key={request.id} title={request.name} sub={[request.email, `asked ${jobAge(request.requestedAt)} ago`].filter(Boolean).join(" · ")}>
              <button type="button" className="settings-button quiet" disabled={acting} onClick={() => void run(`decline:${request.id}`, () => inviteLinksApi.decide(sceneId, request.id, "decline"))}>
                Decline
              </button>
              <button type="button" className="settings-button" disabled={acting} onClick={() => void run(`approve:${request.id}`, () => inviteLinksApi.decide(sceneId, request.id, "approve"))}>
                {busy === `approve:${request.id}` ? "Letting in…" : "Let in"}
              </button>
            </Line>
          ))}
        </>
      ) : null}
      <h3 className="settings-heading">Invite with a link</h3>
      <p className="settings-hint">
        {isWorld
          ? "Post it where your people are, a LINE group say. Whoever opens it signs up, with LINE if they like, and asks to join this world."
          : "Whoever opens it signs up and asks to join this scene only, not the rest of the world. Right for staff or outsiders."}
      </p>
      {current ? (
        <>
          <Line title={<span className="settings-link">{bareLink(current.url)}</span>} sub={inviteLinkSummary(current)}>
            <button type="button" className="settings-button" onClick={() => copy(current.url)}>
              {copied ? "Copied" : "Copy"}
            </button>
          </Line>
          <Switch
            title="You let each person in"
            sub={current.requiresApproval ? "Each person waits here until an admin lets them in." : "Anyone with the link is in as soon as they sign up."}
            value={current.requiresApproval === true}
            disabled={acting}
            onChange={(on) => void run("approval", () => inviteLinksApi.setApproval(sceneId, current.id, on))}
          />
          <Line title="Turn the link off" sub="It stops letting anyone new in. Whoever is in stays in.">
            <button type="button" className="settings-button quiet" disabled={acting} onClick={() => void run("off", () => inviteLinksApi.turnOff(sceneId, current.id))}>
              Turn off
            </button>
          </Line>
        </>
      ) : (
        <Line title="No link yet" sub={last ? lastLinkNote(last.status) : "Make one, then post it in a chat."}>
          <button type="button" className="settings-button" disabled={acting} onClick={() => void run("new", () => inviteLinksApi.create(sceneId, {}))}>
            {busy === "new" ? "Making…" : "Make a link"}
          </button>
        </Line>
      )}
      {error ? (
        <p className="settings-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}
