// Figures for the cell grid in Chromium: a scene of 500 cells beside one of 20, the time from
// navigation to every tile placed, and the frame times while a tile is dragged across the grid.
import { test, type APIRequestContext, type Page } from "./fixtures.ts";
import { grownCell } from "./screens/grownScene.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { percentile } from "./screens/screen.ts";

const STEPS = 120;

type Window = { __tilesAt?: number; __wanted?: number; __frames?: number[]; __recording?: boolean };

const ms = (value: number) => `${value.toFixed(1)} ms`;

/** The seed's Copy deck grown to `count` cells of mixed sizes. */
async function growScene(request: APIRequestContext, token: string, count: number) {
  const headers = { Authorization: `Bearer ${token}` };
  const listed = (await (await request.get("/api/scenes/scn_copy/fetch", { headers })).json()) as { assets: { changed: unknown[] } };
  for (let i = listed.assets.changed.length; i < count; i++) await request.post("/api/scenes/scn_copy/assets", { headers, data: grownCell(i) });
}

async function openScene(page: Page, request: APIRequestContext, count: number): Promise<number> {
  await resetService(request);
  const token = await devToken(request);
  await growScene(request, token, count);
  await page.addInitScript((wanted) => {
    const w = window as Window;
    w.__wanted = wanted;
    new MutationObserver(() => {
      if (w.__tilesAt !== undefined || document.querySelectorAll("[data-cell-slot]").length < wanted) return;
      requestAnimationFrame(() => setTimeout(() => (w.__tilesAt ??= performance.now())));
    }).observe(document, { childList: true, subtree: true });
  }, count);
  await seedStorage(page, { "tovrel.token": token });
  await page.setViewportSize({ width: 1400, height: 1000 });
  await page.goto("/acme/copy-deck?job=");
  await page.waitForFunction(() => (window as Window).__tilesAt !== undefined, undefined, { timeout: 120_000 });
  return page.evaluate(() => (window as Window).__tilesAt!);
}

/** Frame times while the first tile is carried to the far side of the visible grid and back up. */
async function dragFrames(page: Page): Promise<number[]> {
  const first = (await page.locator("[data-cell-slot]").first().boundingBox())!;
  const grid = (await page.locator("[data-cell-slot]").first().locator("xpath=..").boundingBox())!;
  const end = { x: grid.x + Math.min(grid.width, 900) - 40, y: Math.min(grid.y + grid.height, 900) - 40 };
  await page.evaluate(() => {
    const w = window as Window;
    w.__frames = [];
    w.__recording = true;
    let last = performance.now();
    const tick = (now: number) => {
      w.__frames!.push(now - last);
      last = now;
      if (w.__recording) requestAnimationFrame(tick);
    };
    requestAnimationFrame((now) => {
      last = now;
      requestAnimationFrame(tick);
    });
  });
  const start = { x: first.x + 20, y: first.y + 20 };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let step = 1; step <= STEPS; step++) {
    const t = step / STEPS;
    await page.mouse.move(start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t);
  }
  // Figures of a drag that never started would say nothing.
  await page.locator(".cell-drag-chip").waitFor({ timeout: 5_000 });
  await page.mouse.up();
  await page.waitForTimeout(100);
  return page.evaluate(() => {
    const w = window as Window;
    w.__recording = false;
    return w.__frames!;
  });
}

test("cell grid: first tiles and frame times while dragging", async ({ page, request }) => {
  for (const count of [20, 500]) {
    const tilesAt = await openScene(page, request, count);
    const frames = await dragFrames(page);
    console.log(
      `cell grid ${count} cells: first tiles ${ms(tilesAt)}; drag frames median ${ms(percentile(frames, 50))}, ` +
        `p95 ${ms(percentile(frames, 95))}, worst ${ms(Math.max(...frames))} (${frames.length} frames)`,
    );
  }
});
