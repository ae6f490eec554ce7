import { expect, test, type APIRequestContext } from "./fixtures.ts";
import { openDesign } from "./designSupport.ts";
import { devToken, requestLog, resetService } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));
test.use({ viewport: { width: 1400, height: 1000 } });

const sent = async (request: APIRequestContext, method: string, path: string) =>
  (await requestLog(request)).filter((r) => r.method === method && r.path === path);


test("world design: a swatch, one check for quick changes, a suggested colour, the exact save, sandboxed previews, reset", async ({ page, request }) => {
  const section = await openDesign(page, request, "/acme");
  const save = section.getByRole("button", { name: "Save", exact: true });
  await expect(save).toBeDisabled();

  // Two swatches 100 ms apart, inside the check's quiet time: clicked from the page itself, as two
  // driver clicks on a busy machine can land further apart than that.
  const first = await section.getByRole("button", { name: "#a84638" }).elementHandle();
  const second = await section.getByRole("button", { name: "#7656c8" }).elementHandle();
  await page.evaluate(([a, b]) => {
    (a as HTMLElement).click();
    setTimeout(() => (b as HTMLElement).click(), 100);
  }, [first, second]);
  await expect.poll(async () => (await sent(request, "POST", "/api/scenes/scn_acme/brand/check")).length).toBe(1);
  await page.waitForTimeout(500);
  const checks = await sent(request, "POST", "/api/scenes/scn_acme/brand/check");
  expect(checks.map((c) => c.body)).toEqual([{ brand: { accent: "#7656c8" } }]);

  // A pale colour typed in the picker draws a warning whose suggestion can be taken.
  await section.getByRole("button", { name: "Your own colour" }).click();
  await section.getByLabel("Hex").fill("#F0E68C");
  await expect(section.getByRole("button", { name: "Your own colour" })).toHaveClass(/lit/);
  const use = section.getByRole("button", { name: /^Use #[0-9a-f]{6}$/ });
  await expect(use).toBeVisible();
  const suggested = (await use.textContent())!.slice(4);
  await use.click();

  await section.getByLabel("Name").fill("Acme");
  await section.getByRole("button", { name: /Stone/ }).click();
  await expect(section.getByText("Not saved yet")).toBeVisible();
  await save.click();
  await expect(section.getByText("Saved. Views pick it up the next time they open.")).toBeVisible();
  const puts = await sent(request, "PUT", "/api/scenes/scn_acme/brand");
  expect(puts.map((p) => p.body)).toEqual([{ brand: { accent: suggested, name: "Acme", base: "stone" } }]);
  await expect(save).toBeDisabled();

  // The previews carry the saved design, run in sandboxed frames and cannot reach the client's storage.
  const frames = section.locator('[data-preview-set="shown"] iframe');
  await expect(frames).toHaveCount(5);
  await expect(frames.first()).toHaveAttribute("src", new RegExp(encodeURIComponent(`"accent":"${suggested}"`)));
  for (const frame of await frames.all()) {
    await expect(frame).toHaveAttribute("sandbox", "allow-scripts");
    await expect(frame).toHaveAttribute("referrerpolicy", "no-referrer");
  }
  const inner = page.frameLocator('[data-preview-set="shown"] iframe[title="A large tile in this design"]');
  await expect(inner.getByText("Acme")).toBeVisible();
  const frame = page.frames().find((f) => f.url().includes("kind=review&cell=tile"))!;
  const storage = await frame.evaluate(() => {
    try {
      return localStorage.getItem("tovrel.token") === null ? "empty" : "readable";
    } catch {
      return "closed";
    }
  });
  expect(storage).toBe("closed");

  await section.getByRole("button", { name: "Reset to Tovrel" }).click();
  expect(await sent(request, "PUT", "/api/scenes/scn_acme/brand")).toHaveLength(1);
  await section.getByRole("button", { name: "Sure? Reset to Tovrel" }).click();
  await expect(section.getByText("Cleared.")).toBeVisible();
  const afterReset = await sent(request, "PUT", "/api/scenes/scn_acme/brand");
  expect(afterReset.map((p) => p.body)).toEqual([puts[0].body, { brand: {} }]);
});

test("a scene takes the world's design until given its own, and goes back to it", async ({ page, request }) => {
  const token = await devToken(request);
  const world = await request.put("/api/scenes/scn_acme/brand", {
    headers: { Authorization: `Bearer ${token}` },
    data: { brand: { name: "Acme", accent: "#2e7d4f", display: "Fraunces", base: "white" } },
  });
  expect(world.ok()).toBe(true);

  const section = await openDesign(page, request, "/acme/launch-plan");
  await expect(section.getByText("Uses the world's design")).toBeVisible();
  await expect(section.locator(".design-summary")).toHaveText("Acme Fraunces · White");
  await expect(section.getByRole("button", { name: "Save", exact: true })).toHaveCount(0);

  await section.getByRole("button", { name: "Give this scene its own" }).click();
  await expect(section.getByText("This scene has its own design, over the world's.")).toBeVisible();
  await section.getByRole("button", { name: "Round" }).click();
  await section.getByRole("button", { name: "Save", exact: true }).click();
  await expect(section.getByText("Saved. Views pick it up the next time they open.")).toBeVisible();
  const puts = await sent(request, "PUT", "/api/scenes/scn_launch/brand");
  expect(puts.map((p) => p.body)).toEqual([{ brand: { name: "Acme", accent: "#2e7d4f", display: "Fraunces", base: "white", radius: 14 } }]);

  await section.getByRole("button", { name: "Use the world's design" }).click();
  await section.getByRole("button", { name: "Sure? Use the world's design" }).click();
  await expect(section.getByText("Uses the world's design")).toBeVisible();
  await expect(section.getByText("Cleared.")).toBeVisible();
  expect((await sent(request, "PUT", "/api/scenes/scn_launch/brand")).at(-1)!.body).toEqual({ brand: {} });
});
