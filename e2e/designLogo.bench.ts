// Figures for the logo editor in Chromium: a 6,000 x 4,000 PNG beside a 400 x 400 one, from the
// file chosen to the first drawn result, and the main thread's busy time over 20 steps of the
// "Room around it" slider (until the last step's result is shown).
import { test, type Page } from "./fixtures.ts";
import { pngOf } from "./pngFixture.ts";
import { openDesign } from "./designSupport.ts";
import { resetService } from "./support.ts";

type Window = { __chosenAt?: number; __firstResultAt?: number };
const WHITE = [255, 255, 255, 255] as [number, number, number, number];
const NAVY = [20, 30, 90, 255] as [number, number, number, number];
const ORANGE = [240, 120, 20, 255] as [number, number, number, number];

function logo(width: number, height: number): Buffer {
  const w = (f: number) => Math.round(width * f);
  const h = (f: number) => Math.round(height * f);
  return pngOf(width, height, WHITE, [
    [w(0.1), h(0.2), w(0.35), h(0.5), NAVY],
    [w(0.55), h(0.3), w(0.3), h(0.4), ORANGE],
  ]);
}

async function settledSource(page: Page): Promise<void> {
  const image = page.locator(".logo-editor-stage img");
  let last = await image.getAttribute("src");
  for (;;) {
    await page.waitForTimeout(400);
    const now = await image.getAttribute("src");
    if (now === last) return;
    last = now;
  }
}

test("logo editor: first result and slider steps, large beside small", async ({ page, request }) => {
  test.setTimeout(240_000);
  await page.addInitScript(() => {
    const w = window as Window;
    document.addEventListener("change", (event) => {
      if ((event.target as HTMLInputElement).type === "file") w.__chosenAt = performance.now();
    }, true);
    new MutationObserver(() => {
      if (w.__chosenAt !== undefined && w.__firstResultAt === undefined && document.querySelector(".logo-editor-stage img")) {
        w.__firstResultAt = performance.now();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration")!.value * 1000;
  };

  for (const [width, height] of [
    [400, 400],
    [6000, 4000],
  ]) {
    await resetService(request);
    await page.setViewportSize({ width: 1400, height: 1000 });
    await openDesign(page, request, "/acme");
    const file = logo(width, height);
    await page.getByLabel("Choose the On light logo").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: file });
    await page.waitForFunction(() => (window as Window).__firstResultAt !== undefined, undefined, { timeout: 120_000 });
    const first = await page.evaluate(() => (window as Window).__firstResultAt! - (window as Window).__chosenAt!);
    await settledSource(page);

    // What the page spends sitting still (previews, timers) over two seconds, to read the steps against.
    const idleFrom = await busy();
    await page.waitForTimeout(2000);
    const idle = (await busy()) - idleFrom;

    const before = await busy();
    const started = Date.now();
    // Moved from inside the page, one step a frame as a drag would, so the driver's own work stays out.
    await page.getByLabel("Room around it").evaluate(async (slider: HTMLInputElement) => {
      // React tracks the value it last saw; the prototype's setter changes it behind React's back, as typing does.
      const { set } = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value") as { set: (this: HTMLInputElement, v: string) => void };
      for (let step = 1; step <= 20; step++) {
        set.call(slider, (0.08 + step * 0.01).toFixed(2));
        slider.dispatchEvent(new Event("input", { bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
    });
    await settledSource(page);
    // The settle wait itself is idle time; the busy figure is what the page's thread spent.
    const mainThread = (await busy()) - before;
    const wall = Date.now() - started - 400;
    console.log(
      `logo editor ${width} x ${height} PNG (${(file.length / 1024).toFixed(0)} KiB): first result ${first.toFixed(0)} ms; ` +
        `20 slider steps: main thread busy ${mainThread.toFixed(0)} ms, last result after ${wall} ms ` +
        `(idle page: ${idle.toFixed(0)} ms busy per 2 s)`,
    );
  }
});
