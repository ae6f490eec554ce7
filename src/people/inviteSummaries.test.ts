import { describe, expect, it } from "vitest";
import { bareLink, inviteLinkSummary, lastLinkNote, mountSummary, otherWorldsForm, pickLinks, shortDate, type InviteLink } from "./inviteSummaries";

const link = (over: Partial<InviteLink>): InviteLink => ({ id: "l", url: "https://x.io/j/1", status: "open", ...over });

describe("invite links", () => {
  it.each([
    [link({ role: "member", uses: 3, maxUses: null, expiresAt: null }), "Joins as member · 3 used · no end date"],
    [link({ role: "viewer", uses: 1, maxUses: 10, expiresAt: "2026-03-04T12:00:00" }), `Joins as viewer · 1 of 10 used · until ${shortDate("2026-03-04T12:00:00")}`],
    [link({ role: "admin" }), "Joins as member · 0 used · no end date"],
  ])("%j", (entry, summary) => expect(inviteLinkSummary(entry)).toBe(summary));

  it("shows the open link over an older one and notes the last link only without one", () => {
    const expired = link({ id: "old", status: "expired" });
    const open = link({ id: "new" });
    expect(pickLinks([expired, open])).toEqual({ current: open, last: null });
    expect(pickLinks([expired])).toEqual({ current: null, last: expired });
    expect(pickLinks([])).toEqual({ current: null, last: null });
    expect([lastLinkNote("expired"), lastLinkNote("full"), lastLinkNote("revoked")]).toEqual([
      "The last link expired. Make a new one to invite more people.",
      "The last link was used as often as it allows. Make a new one.",
      "The last link was turned off. Make a new one to invite more people.",
    ]);
    expect(shortDate("2026-03-04T12:00:00")).toBe("4 Mar");
    expect(bareLink("https://tovrel.app/join/abc")).toBe("tovrel.app/join/abc");
  });
});

describe("other worlds", () => {
  const ours = { world_id: "w2", world_name: "Side Studio", role_cap: "viewer", is_visible_to_org: false, created_at: "2026-03-04T12:00:00", yours: true };
  it.each([
    ["nothing to share or show", { can_share: false, mounts: [] }, "none"],
    ["mounts the viewer may not stop", { can_share: false, can_stop: false, mounts: [{ ...ours, yours: false }] }, "host"],
    ["a guest world's admin", { can_share: true, can_stop: false, mounts: [ours] }, "guest"],
    ["the home world with its own mount listed", { can_share: true, can_stop: true, mounts: [ours] }, "host"],
  ])("%s", (_name, view, kind) => expect(otherWorldsForm(view).kind).toBe(kind));

  it("summarises a mount", () => {
    expect(mountSummary(ours)).toBe("Viewers · only its admins · since 4 Mar");
    expect(mountSummary({ world_id: "w", role_cap: "member" })).toBe("Members");
  });
});
