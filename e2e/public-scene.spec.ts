import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { PUBLIC_DATA_ELEMENT, PUBLIC_GLOBAL } from "../src/lib/contentPolicy.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const tiles = (page: Page) => page.locator("[data-cell-slot]");

async function publish(request: APIRequestContext, body: Record<string, unknown>) {
  const answer = await request.post("/__test/share", { data: body });
  expect(answer.ok()).toBe(true);
  return (await answer.json()) as { token: string; url: string };
}

// The service's page sets the window global from a script file before the client loads; dev-service
// can also carry the data in a JSON element. Either way the scene shows and the session is public.
for (const carrier of ["global", "element"] as const) {
  test(`a published scene carried in the page ${carrier} shows as a page, a card and a board, and never sends the viewer's stored token`, async ({ page, request, baseURL }) => {
    await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
    const { url } = await publish(request, { sceneId: "scn_launch", carrier, cellIds: ["ast_press", "ast_brief", "ast_milestones", "ast_checklist", "ast_digest"] });
    await request.delete("/__test/requests");

    const answer = await page.goto(url);
    expect(answer?.headers()["content-security-policy"]).toContain("script-src 'self'");
    await expect(page.getByRole("heading", { name: "Launch plan" })).toBeVisible();
    const carried = await page.evaluate(
      ([global, element]) => [typeof (window as unknown as Record<string, unknown>)[global], document.getElementById(element) !== null],
      [PUBLIC_GLOBAL, PUBLIC_DATA_ELEMENT],
    );
    expect(carried).toEqual(carrier === "global" ? ["object", false] : ["undefined", true]);
    // The schedule is machinery and stays out; the rest keep their saved order.
    await expect(page.getByRole("slider", { name: /^Resize / })).toHaveCount(0);
    await expect(tiles(page)).toHaveCount(4);
    await tiles(page).getByRole("button", { name: "Launch brief" }).click();
    const sheet = page.getByRole("dialog", { name: "Launch brief" });
    await expect(sheet).toBeVisible();
    await sheet.getByRole("button", { name: "Close" }).click();
    await expect(sheet).toHaveCount(0);

    await page.goto(`${url}?preview=1`);
    await expect(page.locator(".public-card .public-count")).toHaveText("4 assets");
    await page.goto(`${url}?preview=board`);
    await expect(tiles(page)).toHaveCount(3);

    const log = await requestLog(request);
    expect(log.filter((r) => r.path.startsWith("/share/scene/")).length).toBeGreaterThanOrEqual(3);
    expect(log.filter((r) => r.authorization !== null).map((r) => r.path)).toEqual([]);
    // The signed-in client never started: it would have asked who the stored token belongs to.
    expect(log.filter((r) => r.path === "/auth/me")).toEqual([]);
  });
}

test("a live page reads its data again once a burst of changes goes quiet, and after a reconnect", async ({ page, request, baseURL }) => {
  await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
  const { url } = await publish(request, { sceneId: "scn_launch", live: true, cellIds: ["ast_press", "ast_brief"] });
  await page.goto(url);
  await expect(tiles(page)).toHaveCount(2);
  await expect.poll(async () => ((await (await request.get("/__test/share/streams")).json()) as { open: number }).open).toBe(1);
  await request.delete("/__test/requests");

  const changed = await request.post("/__test/scene-change", { data: { sceneId: "scn_launch", upsert: [{ id: "ast_brief", name: "Launch brief, final" }] } });
  expect(changed.ok()).toBe(true);
  const { at } = (await (await request.post("/__test/share/ping", { data: { sceneId: "scn_launch", count: 10, intervalMs: 40 } })).json()) as { at: number };
  await expect(tiles(page).getByRole("button", { name: "Launch brief, final" })).toBeVisible();
  const reads = (await requestLog(request)).filter((r) => r.query.format === "json");
  expect(reads).toHaveLength(1);
  expect(reads[0].at - at).toBeGreaterThanOrEqual(450);
  expect(reads[0].authorization).toBeNull();

  await request.delete("/__test/requests");
  await request.post("/__test/scene-change", { data: { sceneId: "scn_launch", upsert: [{ id: "ast_press", name: "Press note, sent" }], via: "none" } });
  await request.post("/__test/share/drop");
  await expect(tiles(page).getByRole("button", { name: "Press note, sent" })).toBeVisible();
  expect((await requestLog(request)).filter((r) => r.query.format === "json").length).toBeGreaterThanOrEqual(1);
});
