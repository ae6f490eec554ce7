import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { logged, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));
test.use({ viewport: { width: 1400, height: 1000 } });

const to = (method: string, path: string) => (log: LoggedRequest[]) => log.filter((r) => r.method === method && r.path === path);
const sent = async (request: APIRequestContext, method: string, path: string) => to(method, path)(await requestLog(request));

async function signInAs(page: Page, request: APIRequestContext, userId = "usr_dev") {
  const answer = await request.post("/__test/token", { data: { userId } });
  await seedStorage(page, { "tovrel.token": ((await answer.json()) as { token: string }).token });
}

async function openMembers(page: Page, path: string) {
  await page.goto(path);
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Scene settings" }).click();
  await page.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: /Members/ }).click();
}

async function membersPage(page: Page, path: string) {
  await openMembers(page, path);
  const editor = page.locator(".members-editor");
  await expect(editor.locator(".members-list .member-row:not(.is-placeholder)").first()).toBeVisible();
  return editor;
}

const row = (editor: ReturnType<Page["locator"]>, name: string | RegExp) => editor.locator(".members-list .member-row").filter({ hasText: name });

test("an owner invites by e-mail, resends, adds from GitHub, changes a role, and sees a refusal put the role back", async ({ page, request }) => {
  await signInAs(page, request);
  const editor = await membersPage(page, "/acme");
  await editor.getByRole("button", { name: "Invite as Member. Change role" }).click();
  await page.getByRole("menuitem", { name: /^✓?Admin/ }).click();
  await editor.getByRole("textbox").fill("lee@x.io");
  await editor.getByRole("button", { name: "Invite", exact: true }).click();
  await expect(row(editor, "lee@x.io")).toContainText("pending");
  expect((await logged(request, to("POST", "/api/scenes/scn_acme/members"), 1)).map((r) => r.body)).toEqual([{ email: "lee@x.io", role: "admin" }]);

  await row(editor, "lee@x.io").getByRole("button", { name: "Resend" }).click();
  await expect(row(editor, "lee@x.io").getByRole("button", { name: "Sent" })).toBeDisabled();

  await editor.getByRole("textbox").fill("leep");
  await expect(editor.getByText("GitHub · user")).toBeVisible();
  await editor.getByRole("region", { name: "GitHub users" }).getByRole("button", { name: "Add" }).click();
  await expect(row(editor, "@leepark")).toBeVisible();
  expect((await logged(request, to("POST", "/api/scenes/scn_acme/members"), 2)).at(-1)?.body).toEqual({ githubId: 2002, githubUsername: "leepark", name: "leepark", role: "admin" });

  await row(editor, "Ada Park").getByRole("button", { name: "Member. Change role or remove" }).click();
  await page.getByRole("menuitem", { name: /^✓?Viewer/ }).click();
  await expect(row(editor, "Ada Park").getByRole("button", { name: "Viewer. Change role or remove" })).toBeEnabled();
  expect((await logged(request, to("PUT", "/api/scenes/scn_acme/members/mem_scn_acme_usr_ada"), 1)).map((r) => r.body)).toEqual([{ role: "viewer" }]);

  await request.post("/__test/fail", { data: { method: "PUT", path: "/api/scenes/scn_acme/members/mem_scn_acme_usr_ada", status: 409, body: { error: "Ada is in a meeting" } } });
  await row(editor, "Ada Park").getByRole("button", { name: "Viewer. Change role or remove" }).click();
  await page.getByRole("menuitem", { name: /^✓?Admin/ }).click();
  await expect(editor.getByRole("alert")).toHaveText("Ada is in a meeting");
  await expect(row(editor, "Ada Park").getByRole("button", { name: "Viewer. Change role or remove" })).toBeVisible();
});

test("an admin gets no menu on the owner and cannot make owners", async ({ page, request }) => {
  await signInAs(page, request);
  const owner = ((await (await request.post("/__test/token", { data: {} })).json()) as { token: string }).token;
  await request.fetch("/api/scenes/scn_acme/members/mem_scn_acme_usr_ada", { method: "PUT", data: { role: "admin" }, headers: { Authorization: `Bearer ${owner}` } });
  await signInAs(page, request, "usr_ada");
  const editor = await membersPage(page, "/acme");
  await expect(row(editor, "Dev User").getByRole("button")).toHaveCount(0);
  await expect(row(editor, "Dev User")).toContainText("Owner");
  await editor.getByRole("button", { name: /^Invite as Member/ }).click();
  await expect(page.getByRole("menuitem", { name: /Admin/ })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: /Owner/ })).toHaveCount(0);
});

test("a scene's guest is added to the world by its owner, and sees rows and the footer only", async ({ page, request }) => {
  await signInAs(page, request);
  const editor = await membersPage(page, "/acme/copy-deck");
  const noor = row(editor, "Noor Haddad");
  await expect(noor.getByText("guest")).toBeVisible();
  await noor.getByRole("button", { name: "Add to world" }).click();
  await expect(noor.getByText("guest")).toHaveCount(0);
  expect((await logged(request, to("POST", "/api/scenes/scn_acme/members"), 1)).map((r) => r.body)).toEqual([{ userId: "usr_noor", role: "member" }]);

  await request.post("/__test/reset");
  await signInAs(page, request, "usr_noor");
  const own = await membersPage(page, "/acme/copy-deck");
  await expect(row(own, "Noor Haddad · you")).toBeVisible();
  await expect(own.getByRole("textbox")).toHaveCount(0);
  await expect(own.getByRole("button", { name: /Change role|Add to world/ })).toHaveCount(0);
  await expect(own.locator(".members-footer")).toContainText("Only admins can invite people and change roles.");
});

test("the audience button counts the world and turns a scene private, with the editor in its panel", async ({ page, request }) => {
  await signInAs(page, request);
  await page.goto("/acme/launch-plan");
  const button = page.getByRole("button", { name: "Everyone in Acme Works can see this (2 people)" });
  await expect(button).toHaveAttribute("title", "Everyone in Acme Works can see this (2 people)");
  await button.click();
  const panel = page.getByRole("dialog", { name: "Who can see this scene" });
  await expect(panel.getByText("All 2 world members can find and open it")).toBeVisible();
  await panel.getByRole("radio", { name: /^Only people here/ }).click();
  await expect.poll(async () => (await sent(request, "PUT", "/api/scenes/scn_launch")).map((r) => r.body)).toEqual([{ isVisibleToOrg: false }]);
  await expect(panel.locator(".members-editor")).toBeVisible();
  await expect(panel.locator(".members-list")).toContainText("Dev User · you");
  await page.keyboard.press("Escape");
  await expect(panel).toHaveCount(0);
});

test("an invite link is made, copied, let in without approval, a request let in, and turned off", async ({ page, request, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await signInAs(page, request);
  await openMembers(page, "/acme");
  const section = page.locator(".invite-link-section");
  await section.getByRole("button", { name: "Make a link" }).click();
  await expect(section.getByText(/Joins as member · 0 used · no end date/)).toBeVisible();
  await section.getByRole("button", { name: "Copy" }).click();
  await expect(section.getByRole("button", { name: "Copied" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/\/join\/lnk_/);

  await section.getByRole("switch", { name: "You let each person in" }).click();
  await expect(section.getByText("Anyone with the link is in as soon as they sign up.")).toBeVisible();
  const links = (await (await request.get("/__test/requests")).json()) as { method: string; path: string; body: unknown }[];
  expect(links.filter((r) => r.method === "PATCH").map((r) => r.body)).toEqual([{ requires_approval: false }]);

  await request.post("/__test/join-request", { data: { sceneId: "scn_acme", userId: "usr_noor" } });
  await openMembers(page, "/acme");
  await expect(section.getByText("Waiting to join")).toBeVisible();
  await section.getByRole("button", { name: "Let in" }).click();
  await expect(section.getByText("Waiting to join")).toHaveCount(0);
  const decided = await logged(request, (log) => log.filter((r) => r.method === "POST" && r.path.startsWith("/api/scenes/scn_acme/join-requests/")), 1);
  expect(decided.map((r) => r.path)).toEqual([expect.stringMatching(/^\/api\/scenes\/scn_acme\/join-requests\/jrq_[^/]+\/approve$/)]);

  await section.getByRole("button", { name: "Turn off" }).click();
  await expect(section.getByText("The last link was turned off. Make a new one to invite more people.")).toBeVisible();
});

test("a scene is shared with another world by a one-time link and stopped by two presses; the guest world sees its own form", async ({ page, request }) => {
  await signInAs(page, request);
  await openMembers(page, "/acme/copy-deck");
  const section = page.locator(".other-worlds-section");
  await section.getByRole("switch", { name: "They can only look" }).click();
  await section.getByRole("button", { name: "Make a link" }).click();
  await expect(section.getByText(/Works once · until .* · they join as viewers/)).toBeVisible();
  expect((await sent(request, "POST", "/api/scenes/scn_copy/mount-links")).map((r) => r.body)).toEqual([{ role_cap: "viewer", share_existing: false }]);

  await request.post("/__test/accept-mount-link", { data: { worldId: "scn_studio" } });
  await openMembers(page, "/acme/copy-deck");
  const mount = section.locator(".settings-line").filter({ hasText: "Side Studio" });
  await expect(mount).toContainText(/Viewers · since/);
  await mount.getByRole("button", { name: "Stop sharing" }).click();
  await mount.getByRole("button", { name: "Sure? Stop sharing" }).click();
  await expect(section.getByText("Side Studio")).toHaveCount(0);
  await logged(request, to("DELETE", "/api/scenes/scn_copy/mounts/scn_studio"), 1);

  await openMembers(page, "/harbor/shared-board");
  await expect(section.getByRole("heading", { name: "Shared from Harbor Co-op" })).toBeVisible();
  await expect(section.getByRole("switch", { name: "Everyone in Side Studio can open it" })).toBeChecked();
  await expect(section.getByText("Share with another world")).toHaveCount(0);
});

test("a cell is sent to a member and a named address, and its link turns on", async ({ page, request }) => {
  await signInAs(page, request);
  await page.goto("/acme/launch-plan");
  const tile = page.locator('[data-cell-slot="ast_brief"]');
  await tile.hover();
  await tile.getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Share…" }).click();
  const sheet = page.getByRole("dialog", { name: "Share Launch brief" });
  await expect(sheet.getByText("Off: only people in this scene can open it.")).toBeVisible();
  const to = sheet.getByRole("textbox", { name: "To" });
  await to.fill("@ad");
  await sheet.getByRole("option", { name: /Ada Park/ }).click();
  await to.fill("Lee <LEE@x.io>");
  await to.press("Enter");
  await expect(sheet.getByText("Ada Park gets it in the app. Lee gets it by email", { exact: false })).toBeVisible();
  await sheet.getByRole("button", { name: "Send" }).click();
  await expect(sheet.getByText("Sent to Ada Park and Lee.")).toBeVisible();
  expect((await sent(request, "POST", "/api/views/ast_brief/send")).map((r) => r.body)).toEqual([{ to: ["@adapark", "Lee <lee@x.io>"], scene_id: "scn_launch" }]);
  await expect(sheet.getByText("On: anyone with the link can open it.")).toBeVisible();
});
