// A 30 s call from Chromium while the scene's canvas scrolls: frames that reached dev-service,
// their rate and the longest gap between two. Run by bench.sh.
import { test } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { fakeDevices } from "./capture.ts";
import { meetingReports } from "./meetingSupport.ts";

test.use(fakeDevices("--use-fake-ui-for-media-stream"));

test("meeting call while the canvas scrolls", async ({ page, request }) => {
  await resetService(request);
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/studio/sketches");
  const bar = page.getByRole("region", { name: "Live meeting" });
  await bar.getByRole("button", { name: "Join with this browser" }).click();
  await bar.getByText("You're in").waitFor();
  // The first frame starts the 30 s.
  while (((await meetingReports(request))[0]?.binaryFrames ?? 0) < 1) await page.waitForTimeout(20);
  const startedAt = Date.now();
  const start = (await meetingReports(request))[0];
  const body = page.locator(".scene-body");
  await body.hover();
  while (Date.now() - startedAt < 30_000) {
    await page.mouse.wheel(0, 400);
    await page.mouse.wheel(0, -400);
  }
  const end = (await meetingReports(request))[0];
  const seconds = (Date.now() - startedAt) / 1000;
  const frames = end.binaryFrames - start.binaryFrames;
  console.log(`meeting: ${frames} frames in ${seconds.toFixed(1)} s while scrolling (goal 300 ±6 in 30 s)`);
  console.log(`meeting: ${(frames / seconds).toFixed(2)} frames/s, ${((end.samples - start.samples) / seconds).toFixed(0)} samples/s`);
  console.log(`meeting: longest gap between frames ${end.maxGapMs} ms (goal under 250 ms)`);
});
