// Figures for a turn that touches 60 cells ("many-cells"): frame intervals while the row works and
// while the pile opens into the grid, the longest task, layout time, card elements put into the
// page again after their first insertion (a reorder should only move them), and widget requests;
// with and without reduced motion, against the 16.7 ms frame budget.
import { test, type APIRequestContext, type CDPSession, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";
import { installCardProbe, type CardProbe, type CardProbeFigures } from "./turnCardsProbe.ts";
import { percentile } from "./screens/screen.ts";

type Window = { __cardProbe: CardProbe };

async function layoutSeconds(cdp: CDPSession): Promise<number> {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((metric) => metric.name === "LayoutDuration")?.value ?? 0;
}

const startProbe = (page: Page) => page.evaluate(() => (window as unknown as Window).__cardProbe.start());
const stopProbe = async (page: Page): Promise<CardProbeFigures> =>
  (await page.evaluate(() => (window as unknown as Window).__cardProbe.stop())) ?? { frames: [], longest: 0, layout: 0, longestFrom: "" };

async function run(page: Page, request: APIRequestContext, reduced: boolean): Promise<void> {
  await resetService(request);
  await page.emulateMedia({ reducedMotion: reduced ? "reduce" : "no-preference" });
  await request.post("/__test/agent", { data: { script: "many-cells" } });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.addInitScript(installCardProbe);
  await page.goto("/?v2chat=scn_launch");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const label = reduced ? "reduced motion" : "motion";

  await page.getByPlaceholder("Ask Tovrel…").fill("go on");
  const layoutBefore = await layoutSeconds(cdp);
  await startProbe(page);
  await page.getByRole("button", { name: "Send" }).click();
  await page.locator(".tovrel-chat-cards.is-pile").waitFor({ timeout: 60_000 });
  const row = await stopProbe(page);
  const layoutRow = (await layoutSeconds(cdp)) - layoutBefore;

  await startProbe(page);
  const layoutPile = await layoutSeconds(cdp);
  await page.locator(".tovrel-chat-cards.is-pile").click();
  await page.locator(".tovrel-chat-cards.is-fanned").waitFor();
  await page.waitForTimeout(1_000);
  const fanned = await stopProbe(page);
  const layoutFanned = (await layoutSeconds(cdp)) - layoutPile;
  const reinserted = await page.evaluate(() => (window as unknown as Window).__cardProbe.reinserted());
  const widgets = (await requestLog(request)).filter((entry) => entry.method === "GET" && entry.path.endsWith("/widget")).length;

  for (const [phase, probe, layout] of [
    ["row", row, layoutRow],
    ["fanned", fanned, layoutFanned],
  ] as const) {
    const over = probe.frames.filter((frame) => frame > 16.7).length;
    console.log(
      `turn cards ${label} ${phase}: frame p50 ${percentile(probe.frames, 50).toFixed(1)} ms, p95 ${percentile(probe.frames, 95).toFixed(1)} ms, ` +
        `max ${Math.max(0, ...probe.frames).toFixed(1)} ms (${over} of ${probe.frames.length} over 16.7 ms), longest task ${probe.longest.toFixed(0)} ms, ` +
        `layout ${(layout * 1000).toFixed(1)} ms (style and layout forced by the page after each change ${probe.layout.toFixed(1)} ms)`,
    );
  }
  console.log(`turn cards ${label}: card elements re-inserted ${reinserted} (expect 0), widget GETs ${widgets} for 60 cells`);
}

test("many cells under one turn", async ({ page, request }) => {
  await run(page, request, false);
  await run(page, request, true);
});
