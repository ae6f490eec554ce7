// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";

const ACME = "/api/scenes/scn_acme/members";
const entryId = (scene: string, user: string) => `mem_${scene}_${user}`;

describe("member lists", () => {
  it("answers full entries, and the world's own list as the roster", async () => {
    const call = serviceCaller();
    const list = (await call("GET", "/api/scenes/scn_copy/members")).body as unknown as Record<string, unknown>[];
    expect(list).toEqual([expect.objectContaining({ id: entryId("scn_copy", "usr_noor"), user_id: "usr_noor", scene_id: "scn_copy", role: "member", pending_invite: false, github_username: "noorh" })]);
    const roster = (await call("GET", "/api/scenes/scn_copy/members?inherited=1", undefined, "usr_noor")).body as unknown as Record<string, unknown>[];
    expect(roster.map((m) => [m.user_id, m.scene_id, m.role])).toEqual([
      ["usr_dev", "scn_acme", "owner"],
      ["usr_ada", "scn_acme", "member"],
    ]);
    // A guest entry of a world is no role of the four and stays out.
    const harbor = (await call("GET", "/api/scenes/scn_board/members?inherited=1")).body as unknown as Record<string, unknown>[];
    expect(harbor.map((m) => m.user_id)).toEqual(["usr_noor"]);
  });

  it("lets each actor change whom to what, as the roles allow", async () => {
    const call = serviceCaller();
    expect((await call("PUT", `${ACME}/${entryId("scn_acme", "usr_ada")}`, { role: "admin" })).status).toBe(200);
    const cases: [string, string, string, unknown, number][] = [
      ["an admin may not make owners", "usr_ada", "POST", { email: "x@y.io", role: "owner" }, 403],
      ["an admin may invite up to admin", "usr_ada", "POST", { email: "x@y.io", role: "admin" }, 200],
      ["a bad address is refused", "usr_dev", "POST", { email: "hello x@y.io", role: "member" }, 400],
      ["an admin may not touch an owner", "usr_ada", "PUT", { entry: entryId("scn_acme", "usr_dev"), role: "member" }, 403],
      ["the last owner cannot step down", "usr_dev", "PUT", { entry: entryId("scn_acme", "usr_dev"), role: "admin" }, 400],
      ["the last owner cannot leave", "usr_dev", "DELETE", { entry: entryId("scn_acme", "usr_dev") }, 400],
      ["a member of one scene manages nothing", "usr_noor", "POST:scn_copy", { email: "z@y.io", role: "viewer" }, 403],
    ];
    for (const [name, actor, how, body, status] of cases) {
      const [method, scene = "scn_acme"] = how.split(":");
      const { entry, ...rest } = body as { entry?: string };
      const url = `/api/scenes/${scene}/members${entry ? `/${entry}` : ""}`;
      const answer = await call(method, url, method === "DELETE" ? undefined : rest, actor);
      expect([name, answer.status]).toEqual([name, status]);
      if (status >= 400) expect(typeof answer.body.error).toBe("string");
    }
  });

  it("invites by e-mail as pending, resends, and adds a guest to the world", async () => {
    const call = serviceCaller();
    const invite = (await call("POST", "/api/scenes/scn_copy/members", { email: " Lee@X.io ", role: "admin" })).body;
    expect(invite).toMatchObject({ email: "lee@x.io", pending_invite: true, role: "admin", user_id: "" });
    expect((await call("POST", `/api/scenes/scn_copy/members/${String(invite.id)}/resend`)).body).toMatchObject({ id: invite.id });
    const added = await call("POST", ACME, { userId: "usr_noor", role: "member" });
    expect(added.body).toMatchObject({ user_id: "usr_noor", scene_id: "scn_acme", role: "member" });
    expect((await call("POST", ACME, { githubId: 2002, githubUsername: "leepark", name: "leepark", role: "viewer" })).body).toMatchObject({ github_username: "leepark", pending_invite: true });
  });

  it("adds whoever makes a scene private to its own list", async () => {
    const call = serviceCaller();
    await call("PUT", "/api/scenes/scn_launch", { isVisibleToOrg: false });
    const list = (await call("GET", "/api/scenes/scn_launch/members")).body as unknown as Record<string, unknown>[];
    expect(list.map((m) => [m.user_id, m.role])).toContainEqual(["usr_dev", "owner"]);
  });
});

describe("links, mounts and sending", () => {
  it("makes an invite link, lets a request in and turns the link off", async () => {
    const call = serviceCaller();
    await call("POST", "/api/scenes/scn_acme/invite-links", {});
    const links = (await call("GET", "/api/scenes/scn_acme/invite-links")).body.links as { id: string; status: string }[];
    expect(links.map((l) => l.status)).toEqual(["open"]);
    expect((await call("GET", "/api/scenes/scn_acme/invite-links", undefined, "usr_ada")).status).toBe(403);
    await call("POST", "/__test/join-request", { sceneId: "scn_acme", userId: "usr_noor" });
    const waiting = (await call("GET", "/api/scenes/scn_acme/join-requests")).body.waiting as { id: string; name: string }[];
    expect(waiting.map((w) => w.name)).toEqual(["Noor Haddad"]);
    await call("POST", `/api/scenes/scn_acme/join-requests/${waiting[0].id}/approve`);
    const list = (await call("GET", ACME)).body as unknown as { user_id: string }[];
    expect(list.map((m) => m.user_id)).toContain("usr_noor");
    await call("DELETE", `/api/scenes/scn_acme/invite-links/${links[0].id}`);
    expect(((await call("GET", "/api/scenes/scn_acme/invite-links")).body.links as { status: string }[])[0].status).toBe("revoked");
  });

  it("shows the guest world its own mount and the home world the share block", async () => {
    const call = serviceCaller();
    expect((await call("GET", "/api/scenes/scn_board/mounts")).body).toMatchObject({
      can_share: false,
      can_stop: false,
      home_world: { name: "Harbor Co-op" },
      mounts: [{ world_id: "scn_studio", world_name: "Side Studio", yours: true }],
    });
    expect((await call("GET", "/api/scenes/scn_copy/mounts")).body).toMatchObject({ can_share: true, can_stop: true, mounts: [] });
    const link = (await call("POST", "/api/scenes/scn_copy/mount-links", { role_cap: "viewer", share_existing: false })).body;
    expect(String(link.url)).toMatch(/\/mount\/mnt_/);
    await call("POST", "/__test/accept-mount-link", { worldId: "scn_studio" });
    expect((await call("GET", "/api/scenes/scn_copy/mounts")).body.mounts).toEqual([expect.objectContaining({ world_id: "scn_studio", role_cap: "viewer" })]);
    expect((await call("DELETE", "/api/scenes/scn_copy/mounts/scn_studio")).status).toBe(200);
    expect((await call("POST", "/api/scenes/scn_board/mount-links", { role_cap: "member", share_existing: true })).status).toBe(403);
  });

  it("sends a cell to members and addresses, turning its link on only for e-mail", async () => {
    const call = serviceCaller();
    const toMember = (await call("POST", "/api/views/ast_copy_draft/send", { to: ["@noorh"], scene_id: "scn_copy" })).body;
    expect(toMember.job_id).toBeTruthy();
    expect(toMember.share_url).toBeUndefined();
    const toMail = (await call("POST", "/api/views/ast_copy_draft/send", { to: ["@adapark", "Lee <lee@x.io>"], note: "hi", scene_id: "scn_copy" })).body;
    expect(String(toMail.share_url)).toMatch(/\/share\/cell\/ast_copy_draft\//);
    for (const bad of [["@nobody"], ["hello lee@x.io"], []]) expect((await call("POST", "/api/views/ast_copy_draft/send", { to: bad })).status).toBe(400);
  });
});
