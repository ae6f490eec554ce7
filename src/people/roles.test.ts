import { describe, expect, it } from "vitest";
import { parseDisplayName, parseEmailAddress, isEmailAddress } from "./addresses";
import { memberMark, memberNameLines, webImage, worldCandidates } from "./memberNames";
import { joinNames, suggestRecipients, toLine, committedRecipient, type Recipient } from "./recipients";
import { roleLabel, assignableRoles, canChangeMember, canManageRoles, effectiveRole, isOnlyOwner, roleMenuItems, viewerRole, type Member, type ViewerRole } from "./roles";

const ALL = ["Viewer", "Member", "Admin", "Owner"];
const UP_TO_ADMIN = ["Viewer", "Member", "Admin"];

describe("who may change whom to what", () => {
  const rows: [string, ViewerRole, boolean, string[], string[]][] = [
    // viewer, role, search shown, "as" offers, targets with a menu
    ["owner", "owner", true, ALL, ["viewer", "member", "admin", "owner"]],
    ["admin", "admin", true, UP_TO_ADMIN, ["viewer", "member", "admin"]],
    ["unknown", null, true, UP_TO_ADMIN, ["viewer", "member", "admin"]],
    ["member", "member", false, [], []],
    ["viewer", "viewer", false, [], []],
    ["known outsider", "none", false, [], []],
  ];
  it.each(rows)("%s", (_name, role, manages, offers, targets) => {
    expect(canManageRoles(role)).toBe(manages);
    expect(assignableRoles(role).map(roleLabel)).toEqual(offers);
    for (const target of ["viewer", "member", "admin", "owner"]) expect([target, canChangeMember(role, target)]).toEqual([target, targets.includes(target)]);
  });

  it("locks every role item but the current one and picks by role", () => {
    const picked: string[] = [];
    const items = roleMenuItems("owner", assignableRoles("owner"), (role) => picked.push(role), true);
    expect(items.map((item) => [item.label, item.checked, item.disabled])).toEqual([
      ["Viewer", false, true],
      ["Member", false, true],
      ["Admin", false, true],
      ["Owner", true, false],
    ]);
    items[0].onSelect();
    expect(picked).toEqual(["viewer"]);
  });
});

const entry = (over: Partial<Member>): Member => ({ id: `e_${over.user_id ?? "x"}`, role: "member", ...over });

describe("effectiveRole", () => {
  const list = [entry({ user_id: "me", role: "member" }), entry({ user_id: "pend", role: "owner", pending_invite: true })];
  const roster = [entry({ user_id: "me", role: "admin", scene_id: "w" })];
  const cases: [string, string | null, Member[], Member[] | null, boolean, unknown, ViewerRole][] = [
    ["the higher of scene and world when inheriting", "me", list, roster, true, null, "admin"],
    ["the scene's own when not inheriting", "me", list, roster, false, null, "member"],
    ["a pending entry gives no role", "pend", list, null, false, null, null],
    ["a value that is not a role is ignored", "me", [entry({ user_id: "me", role: "boss" })], null, false, "viewer", "viewer"],
    ["the known role when no list has me", "other", list, null, false, "admin", "admin"],
    ["no user id finds nothing", null, list, roster, true, "nonsense", null],
  ];
  it.each(cases)("%s", (_name, me, members, rost, inherits, known, expected) => {
    expect(effectiveRole(me, members, rost, inherits, known)).toBe(expected);
  });

  it("an outsider stops being unknown once a non-empty roster lacks them", () => {
    expect(viewerRole("noor", list, null, true, undefined)).toBe(null);
    expect(viewerRole("noor", list, [], true, undefined)).toBe(null);
    expect(viewerRole("noor", list, roster, true, undefined)).toBe("none");
    expect(viewerRole("me", list, roster, false, undefined)).toBe("member");
  });

  it("the only owner ignores pending owner invites", () => {
    const owner = entry({ user_id: "o", role: "owner" });
    expect(isOnlyOwner(owner, [owner, list[1]])).toBe(true);
    expect(isOnlyOwner(owner, [owner, entry({ user_id: "p", role: "owner" })])).toBe(false);
    expect(isOnlyOwner(list[1], [owner, list[1]])).toBe(false);
  });
});

describe("names and faces", () => {
  it.each([
    [{ name: "Ada Park", github_username: "adapark", email: "ada@x.io" }, "Ada Park", "@adapark · ada@x.io"],
    [{ name: "ada", email: "ada@x.io" }, "ada@x.io", ""],
    [{ name: "ADAPARK", github_username: "adapark" }, "@adapark", ""],
    [{ name: " Unknown ", email: null }, "Unknown", ""],
    [{ name: "  ", github_username: "lee", email: "lee@x.io" }, "@lee", "lee@x.io"],
  ])("%j", (member, name, sub) => {
    expect(memberNameLines(member)).toEqual({ name, sub });
  });

  it("colours by an unsigned 32-bit hash of the seed", () => {
    const seed = "https://avatars.example/u/123456789?size=80&v=4".repeat(3);
    let hue = 7n;
    for (const char of seed) hue = (hue * 31n + BigInt(char.charCodeAt(0))) % 2n ** 32n;
    expect(memberMark(seed, null, null).hue).toBe(Number(hue % 360n));
  });

  it.each([
    ["Ada Park", "x@y.io", "X"],
    ["  noor  haddad ", null, "NH"],
    ["lee", null, "LE"],
  ])("initials of %j", (fallback, email, initials) => expect(memberMark(null, fallback, email).initials).toBe(initials));

  it("loads only web images", () => {
    expect(webImage("https://a.example/p.png")).toBe("https://a.example/p.png");
    expect(webImage("javascript:alert(1)")).toBe(null);
    expect(webImage("data:image/png;base64,AA")).toBe(null);
  });

  it("world candidates leave out people already listed and match name, handle or e-mail", () => {
    const roster = [entry({ user_id: "a", name: "Ada" }), entry({ user_id: "b", github_username: "noorh" }), entry({ user_id: "c", email: "lee@x.io" }), entry({ user_id: null, name: "Invite" })];
    expect(worldCandidates(roster, [entry({ user_id: "a" })], "").map((m) => m.user_id)).toEqual(["b", "c"]);
    expect(worldCandidates(roster, [], "NOOR").map((m) => m.user_id)).toEqual(["b"]);
    expect(worldCandidates(roster, [], "x.io").map((m) => m.user_id)).toEqual(["c"]);
  });
});

describe("addresses", () => {
  it.each([
    [" A@B.CO ", "a@b.co", null, true],
    ["hello a@b.co", null, null, false],
    ["a@b", null, null, false],
    ["a@b..co", null, null, false],
    ["Ada <ADA@X.IO>", "ada@x.io", "Ada", false],
    ['"Ada Park" <ada@x.io>', "ada@x.io", "Ada Park", false],
    ["x <y> <a@x.io>", "a@x.io", "x y", false],
    ["Bad\u0007\"Name <a@x.io>", "a@x.io", "BadName", false],
  ])("%j", (text, address, name, whole) => {
    expect(parseEmailAddress(text)).toBe(address);
    expect(parseDisplayName(text)).toBe(name);
    expect(isEmailAddress(text)).toBe(whole);
  });
});

describe("recipients", () => {
  const roster = [
    entry({ user_id: "1", name: "Ada Park", github_username: "adapark", email: "ada@x.io" }),
    entry({ user_id: "2", name: "Noor Haddad", github_username: "noorh", email: "noor@x.io" }),
    entry({ user_id: "3", name: "Pat", email: "pat@x.io" }),
    ...["pa1", "pa2", "pa3", "pa4", "pa5"].map((handle) => entry({ user_id: handle, github_username: handle })),
  ];
  const ada: Recipient = { kind: "member", handle: "adapark", name: "Ada Park" };

  it("suggests by handle, a word of the name or e-mail, at most five, never one chosen", () => {
    expect(suggestRecipients(roster, "@ha", [])).toEqual([{ kind: "member", handle: "noorh", name: "Noor Haddad" }]);
    expect(suggestRecipients(roster, "pa", []).map((r) => (r.kind === "member" ? r.handle : ""))).toEqual(["adapark", "pa1", "pa2", "pa3", "pa4"]);
    expect(suggestRecipients(roster, "pa", [ada]).map((r) => (r.kind === "member" ? r.handle : ""))).toEqual(["pa1", "pa2", "pa3", "pa4", "pa5"]);
    expect(suggestRecipients(roster, "  ", [])).toEqual([]);
  });

  it("commits the highlight, else a new valid address with its name", () => {
    expect(committedRecipient("ad", ada, [])).toBe(ada);
    expect(committedRecipient("Lee <LEE@x.io>", null, [])).toEqual({ kind: "email", email: "lee@x.io", name: "Lee" });
    expect(committedRecipient("lee@x.io", null, [{ kind: "email", email: "lee@x.io", name: null }])).toBe(null);
    expect(committedRecipient("lee@", null, [])).toBe(null);
  });

  it("names people and builds the to line", () => {
    const noor: Recipient = { kind: "member", handle: "noorh", name: "Noor" };
    const lee: Recipient = { kind: "email", email: "lee@x.io", name: "Lee" };
    const bare: Recipient = { kind: "email", email: "pat@x.io", name: null };
    expect(joinNames([ada])).toBe("Ada Park");
    expect(joinNames([ada, noor])).toBe("Ada Park and Noor");
    expect(joinNames([ada, noor, bare])).toBe("Ada Park, Noor and pat@x.io");
    expect(toLine([ada, lee, bare])).toEqual(["@adapark", "Lee <lee@x.io>", "pat@x.io"]);
  });
});
