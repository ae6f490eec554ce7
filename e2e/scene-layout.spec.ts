import { expect, test, type Page } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

type Box = { left: number; top: number; right: number; bottom: number };

// What the window shows of the composer and of every tile: a tile counts only where its scrolling
// body lets it be seen.
function measure(page: Page) {
  return page.evaluate(() => {
    const box = (el: Element): Box => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const composer = document.querySelector(".scene-pane .part-drop-composer")!;
    const body = box(document.querySelector(".scene-pane .scene-body")!);
    const tiles = [...document.querySelectorAll(".scene-pane [data-cell-slot]")].map((tile) => {
      const t = box(tile);
      return { left: Math.max(t.left, body.left), top: Math.max(t.top, body.top), right: Math.min(t.right, body.right), bottom: Math.min(t.bottom, body.bottom) };
    });
    const c = box(composer);
    // Nothing of the page's body may be drawn on top of the composer (a popped-out job card may).
    const bodyElement = document.querySelector(".scene-pane .scene-body")!;
    const covered = [0.1, 0.5, 0.9].flatMap((x) =>
      [0.2, 0.5, 0.8]
        .map((y) => document.elementFromPoint(c.left + (c.right - c.left) * x, c.top + (c.bottom - c.top) * y))
        .filter((hit) => hit && bodyElement.contains(hit))
        .map((hit) => hit!.className),
    );
    const job = document.querySelector(".job-sheet.is-docked:not([hidden])");
    return { composer: c, tiles, covered, pane: box(document.querySelector(".scene-pane")!), body, job: job ? box(job) : null, view: { w: innerWidth, h: innerHeight } };
  });
}

const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

for (const size of [
  { width: 1280, height: 720 },
  { width: 640, height: 600 },
]) {
  test(`at ${size.width}x${size.height} the composer stays in the window, clear of every tile, and the scene keeps its width`, async ({ page, request }) => {
    await page.setViewportSize(size);
    await seedStorage(page, { "tovrel.token": await devToken(request) });
    await page.goto("/acme/launch-plan");
    await expect(page.locator(".scene-pane [data-cell-slot]").filter({ hasText: "Launch brief" })).toBeVisible();

    for (const scrolled of [false, true]) {
      if (scrolled) await page.locator(".scene-pane .scene-body").evaluate((body) => body.scrollTo(0, body.scrollHeight));
      const m = await measure(page);
      expect(m.tiles.length).toBeGreaterThan(3);
      expect(m.composer.top).toBeGreaterThanOrEqual(0);
      expect(m.composer.bottom).toBeLessThanOrEqual(m.view.h);
      expect(m.composer.right).toBeLessThanOrEqual(m.view.w);
      expect(m.tiles.filter((t) => t.bottom > t.top && overlaps(t, m.composer))).toEqual([]);
      expect(m.covered).toEqual([]);
      // A docked job takes the column beside the scene, and nothing more of it.
      // The docked sheet slides into its place, so its edge is read once it has come to rest.
      if (m.job) {
        await expect
          .poll(async () => {
            const now = await measure(page);
            return now.job ? Math.abs(now.pane.right - now.job.left) < 0.5 : false;
          })
          .toBe(true);
      }
      expect(m.body.right).toBeCloseTo(m.pane.right, 0);
    }
  });
}

test("with nothing docked the scene takes the whole width beside the sidebar", async ({ page, request }) => {
  await page.setViewportSize({ width: 1280, height: 720 });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/operations");
  await expect(page.getByRole("heading", { name: "Operations" })).toBeVisible();
  await expect(page.locator(".job-sheet")).toHaveCount(0);
  const m = await measure(page);
  expect(m.pane.right).toBeCloseTo(1280, 0);
});
