// Figures for a turn that touches 60 cells ("many-cells"): frame intervals while the row works and
// while the pile opens into the grid, the longest task, layout time, card elements put into the
// page again after their first insertion (a reorder should only move them), and widget requests;
// with and without reduced motion, against the 16.7 ms frame budget.
import { test, type APIRequestContext, type CDPSession, type Page } from "@playwright/test";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

type Probe = { frames: number[]; longest: number; reinserted: number };
type Window = { __probe?: Probe; __probeRun?: boolean };

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? 0 : sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

async function layoutSeconds(cdp: CDPSession): Promise<number> {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((metric) => metric.name === "LayoutDuration")?.value ?? 0;
}

async function startProbe(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as Window;
    const probe: Probe = { frames: [], longest: 0, reinserted: 0 };
    w.__probe = probe;
    w.__probeRun = true;
    let last = performance.now();
    const tick = (now: number) => {
      probe.frames.push(now - last);
      last = now;
      if (w.__probeRun) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) probe.longest = Math.max(probe.longest, entry.duration);
    }).observe({ type: "longtask", buffered: false });
  });
}

async function stopProbe(page: Page): Promise<Probe> {
  return page.evaluate(() => {
    const w = window as Window;
    w.__probeRun = false;
    return w.__probe!;
  });
}

async function run(page: Page, request: APIRequestContext, reduced: boolean): Promise<void> {
  await resetService(request);
  await page.emulateMedia({ reducedMotion: reduced ? "reduce" : "no-preference" });
  await request.post("/__test/agent", { data: { script: "many-cells" } });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.addInitScript(() => {
    // Card elements seen once and added to the page again later.
    const seen = new WeakSet<Node>();
    const w = window as Window & { __reinserted?: number };
    w.__reinserted = 0;
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes) {
          if (!(node instanceof HTMLElement) || !node.matches("[data-card]")) continue;
          if (seen.has(node)) w.__reinserted! += 1;
          seen.add(node);
        }
    }).observe(document, { childList: true, subtree: true });
  });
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
  const reinserted = await page.evaluate(() => (window as Window & { __reinserted?: number }).__reinserted ?? 0);
  const widgets = (await requestLog(request)).filter((entry) => entry.method === "GET" && entry.path.endsWith("/widget")).length;

  for (const [phase, probe, layout] of [
    ["row", row, layoutRow],
    ["fanned", fanned, layoutFanned],
  ] as const) {
    const over = probe.frames.filter((frame) => frame > 16.7).length;
    console.log(
      `turn cards ${label} ${phase}: frame p50 ${percentile(probe.frames, 50).toFixed(1)} ms, p95 ${percentile(probe.frames, 95).toFixed(1)} ms, ` +
        `max ${Math.max(0, ...probe.frames).toFixed(1)} ms (${over} of ${probe.frames.length} over 16.7 ms), longest task ${probe.longest.toFixed(0)} ms, ` +
        `layout ${(layout * 1000).toFixed(1)} ms`,
    );
  }
  console.log(`turn cards ${label}: card elements re-inserted ${reinserted} (expect 0), widget GETs ${widgets} for 60 cells`);
}

test("many cells under one turn", async ({ page, request }) => {
  await run(page, request, false);
  await run(page, request, true);
});
