import { expect, test, type APIRequestContext } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function waitForSceneStream(request: APIRequestContext) {
  await expect.poll(async () => ((await (await request.get("/__test/streams")).json()) as { scenes: number }).scenes).toBe(1);
}

async function pushChange(request: APIRequestContext, change: object) {
  const answer = await request.post("/__test/scene-change", { data: { sceneId: "scn_launch", ...change } });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { head: string }).head;
}

test("a change pushed on the scene stream shows without a reload", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await expect(page.getByText("Launch brief").first()).toBeVisible();
  await waitForSceneStream(request);
  await page.evaluate(() => ((window as unknown as { __noReload: boolean }).__noReload = true));

  await pushChange(request, {
    upsert: [
      { id: "ast_brief", name: "Launch brief, revised", fields: { content: "# Launch brief, revised\n\nShip on Friday." } },
      { id: "ast_pushed", type: "tovrel/note", name: "Pushed note", fields: { content: "hi" }, view_config: { widget_size: 4, widget_rows: 1 } },
    ],
    remove: ["ast_milestones"],
  });

  await expect(page.getByText("Launch brief, revised").first()).toBeVisible();
  await expect(page.locator('[data-cell-slot="ast_pushed"]')).toContainText("hi");
  await expect(page.getByText("Milestones")).toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { __noReload?: boolean }).__noReload)).toBe(true);

  // One fetch for the first load; the pushed change came whole on the stream.
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  const log = await requestLog(request);
  const fetches = log.filter((r) => r.path === "/api/scenes/scn_launch/fetch");
  expect(fetches).toHaveLength(1);
  expect(fetches[0].query.since).toBeUndefined();
  expect(fetches[0].authorization).toBe(`Bearer ${token}`);
  expect(log.find((r) => r.path === "/api/scenes/scn_acme/children")?.authorization).toBe(`Bearer ${token}`);
});

test("a world's scenes in the tree open a scene without a reload", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme");
  await page.evaluate(() => ((window as unknown as { __noReload: boolean }).__noReload = true));
  // A first visit unfolds the folders that hold the user's own scenes.
  await page.getByRole("list", { name: "Pinned" }).getByRole("button", { name: "Website" }).click();

  await expect(page).toHaveURL(/\/acme\/website$/);
  await expect(page.getByRole("heading", { name: "Website" })).toBeVisible();
  await expect(page.locator(".scene-pane [data-cell-slot]")).not.toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { __noReload?: boolean }).__noReload)).toBe(true);
  const fetches = (await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_website/fetch");
  expect(fetches).toHaveLength(1);
});

test("a change notice on the scene stream makes the page fetch only what changed since its head", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await expect(page.getByText("Launch brief").first()).toBeVisible();
  await waitForSceneStream(request);
  const before = (await requestLog(request)).length;

  const head = await pushChange(request, { upsert: [{ id: "ast_brief", fields: { content: "# Brief via notice" } }], via: "notice" });

  await expect(page.getByText("Brief via notice").first()).toBeVisible();
  const fetches = (await requestLog(request)).slice(before).filter((r) => r.path === "/api/scenes/scn_launch/fetch");
  expect(fetches).toHaveLength(1);
  expect(fetches[0].query.since).toBeTruthy();
  expect(fetches[0].query.since).not.toBe(head);
  expect(fetches[0].authorization).toMatch(/^Bearer dev_/);
});
