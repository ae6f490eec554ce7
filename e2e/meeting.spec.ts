import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { fakeDevices } from "./capture.ts";
import { meetingControl, meetingReports } from "./meetingSupport.ts";

test.use(fakeDevices("--use-fake-ui-for-media-stream"));

test.beforeEach(async ({ request }) => resetService(request));

async function openSketches(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/studio/sketches");
  const bar = page.getByRole("region", { name: "Live meeting" });
  await expect(bar).toContainText("Studio call");
  await expect(bar).toContainText("Live");
  return bar;
}

async function join(page: Page, request: APIRequestContext) {
  const bar = await openSketches(page, request);
  await bar.getByRole("button", { name: "Join with this browser" }).click();
  await expect(bar.getByRole("status")).toHaveText("You're in");
  await expect(bar).toHaveAttribute("data-joined", "true");
  return bar;
}

async function lastReport(request: APIRequestContext) {
  const reports = await meetingReports(request);
  return reports[reports.length - 1];
}

test("a joined browser streams its microphone as 16 kHz blocks, mutes to zeros, hears the agent and leaves", async ({ page, request }) => {
  test.setTimeout(60_000);
  const bar = await join(page, request);
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));

  // Let the stream settle, then measure four seconds of it.
  await expect.poll(async () => (await lastReport(request)).binaryFrames, { timeout: 10_000 }).toBeGreaterThan(10);
  const start = await lastReport(request);
  const startedAt = Date.now();
  await page.waitForTimeout(4_000);
  const end = await lastReport(request);
  const seconds = (Date.now() - startedAt) / 1000;
  const framesPerSecond = (end.binaryFrames - start.binaryFrames) / seconds;
  const samplesPerSecond = (end.samples - start.samples) / seconds;
  expect(framesPerSecond).toBeGreaterThanOrEqual(9);
  expect(framesPerSecond).toBeLessThanOrEqual(11);
  expect(samplesPerSecond).toBeGreaterThanOrEqual(15_200);
  expect(samplesPerSecond).toBeLessThanOrEqual(16_800);
  expect(new Set(end.frameSizes)).toEqual(new Set([3_200]));
  expect(end.zeroCrossingHz).toBeGreaterThanOrEqual(425);
  expect(end.zeroCrossingHz).toBeLessThanOrEqual(455);
  expect(end.zeroFrames).toBe(0);
  expect(end.textFrames).toEqual([]);
  expect(end).toMatchObject({ cellId: "ast_studio_call", token: true, query: { kind: "mic", device: "Chrome on Linux" } });
  expect(JSON.stringify(end)).not.toContain(token);

  await bar.getByRole("button", { name: "Mute" }).click();
  await expect(bar.getByRole("status")).toHaveText("You're in, muted");
  await expect.poll(async () => (await lastReport(request)).zeroFrames).toBeGreaterThan(5);
  expect((await lastReport(request)).lastFrameZero).toBe(true);
  await bar.getByRole("button", { name: "Unmute" }).click();
  await expect(bar.getByRole("status")).toHaveText("You're in");
  await expect.poll(async () => (await lastReport(request)).lastFrameZero).toBe(false);
  // Muting never reconnected: one connection carried all of it.
  expect(await meetingReports(request)).toHaveLength(1);

  // The agent speaks, and the bar says so until the sound has played.
  await meetingControl(request, { text: { t: "speak", rate: 16_000 } });
  await meetingControl(request, { tone: { hz: 330, ms: 1_200, rate: 16_000 } });
  await expect(bar.getByRole("status")).toHaveText("The agent is talking");
  await expect(bar).toHaveAttribute("data-speaking", "true");
  await expect(bar.getByRole("status")).toHaveText("You're in", { timeout: 5_000 });

  // An interrupt cuts a long answer short.
  await meetingControl(request, { tone: { hz: 330, ms: 30_000, rate: 24_000 } });
  await expect(bar.getByRole("status")).toHaveText("The agent is talking");
  await meetingControl(request, { text: { t: "interrupt" } });
  await expect(bar.getByRole("status")).toHaveText("You're in", { timeout: 1_000 });

  await bar.getByRole("button", { name: "Leave" }).click();
  await expect(bar.getByRole("status")).toHaveText("Live");
  await expect(bar.getByRole("button", { name: "Join with this browser" })).toBeVisible();
  await expect.poll(async () => (await lastReport(request)).closeCode).toBe(1000);
  expect((await lastReport(request)).closeReason).toBe("left");
  expect((await lastReport(request)).textFrames).toEqual([]);
});

test("the service ending the call shows it, and the bar offers to join again", async ({ page, request }) => {
  const bar = await join(page, request);
  await meetingControl(request, { close: { code: 1000, reason: "" } });
  await expect(bar.getByRole("status")).toHaveText("The meeting ended.");
  await expect(bar.getByRole("button", { name: "Join with this browser" })).toBeVisible();
  await bar.getByRole("button", { name: "Join with this browser" }).click();
  await expect(bar.getByRole("status")).toHaveText("You're in");
  expect(await meetingReports(request)).toHaveLength(2);
});

test("a meeting that stops being live takes the bar away and ends this device's call", async ({ page, request }) => {
  const bar = await join(page, request);
  const answer = await request.post("/__test/scene-change", {
    data: { sceneId: "scn_sketches", upsert: [{ id: "ast_studio_call", fields: { status: "ended" } }] },
  });
  expect(answer.ok()).toBe(true);
  await expect(bar).toHaveCount(0);
  await expect.poll(async () => (await lastReport(request)).closeReason).toBe("left");
});

test("a device the meeting refuses (1008) stays out, showing the reason, with no retry", async ({ page, request }) => {
  const bar = await join(page, request);
  await meetingControl(request, { close: { code: 1008, reason: "This device was removed from the call." } });
  await expect(bar.getByRole("status")).toHaveText("This device was removed from the call.");
  await page.waitForTimeout(1_500);
  expect(await meetingReports(request)).toHaveLength(1);
});

test("an unknown token is refused after the upgrade with the meeting's own words", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/studio/sketches");
  const bar = page.getByRole("region", { name: "Live meeting" });
  await expect(bar).toContainText("Studio call");
  // The session ends on the service's side while the page still holds its token.
  await request.post("/__test/reset");
  await bar.getByRole("button", { name: "Join with this browser" }).click();
  await expect(bar.getByRole("status")).toHaveText("This device may not join the meeting.");
  const [report] = await meetingReports(request);
  expect(report).toMatchObject({ closeCode: 1008, token: true });
});

test("drops reconnect after 500 ms, an ok starts the ladder over, and the ninth drop in a row gives up", async ({ page, request }) => {
  test.setTimeout(60_000);
  await page.clock.install();
  const bar = await join(page, request);
  const connections = async () => (await meetingReports(request)).length;
  // From here on the page's time moves only when the test moves it.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 100);

  await meetingControl(request, { drop: true });
  await expect(bar.getByRole("status")).toHaveText("Joining…");
  await page.clock.runFor(499);
  expect(await connections()).toBe(1);
  await page.clock.runFor(1);
  await expect.poll(connections).toBe(2);
  await expect(bar.getByRole("status")).toHaveText("You're in");

  // Admitted again: the next drop waits 500 ms again, and the next eight connections drop at once.
  await meetingControl(request, { dropNext: 8 });
  await meetingControl(request, { drop: true });
  const delays = [500, 1_000, 2_000, 4_000, 8_000, 15_000, 15_000, 15_000];
  for (const [i, delay] of delays.entries()) {
    await expect(bar.getByRole("status")).toHaveText("Joining…");
    await page.clock.runFor(delay - 1);
    expect(await connections()).toBe(2 + i);
    await page.clock.runFor(1);
    await expect.poll(connections).toBe(3 + i);
    await expect.poll(async () => (await lastReport(request)).closeCode).toBe(1006);
  }
  await expect(bar.getByRole("status")).toHaveText("The connection to the meeting dropped.");
  await page.clock.runFor(60_000);
  expect(await connections()).toBe(10);
  await expect(bar.getByRole("button", { name: "Join with this browser" })).toBeVisible();
});

test("moving to another scene ends the call the scene page held", async ({ page, request }) => {
  await join(page, request);
  await page.evaluate(() => {
    history.pushState(null, "", "/acme/launch-plan");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await expect(page.getByText("Launch brief").first()).toBeVisible();
  await expect(page.getByRole("region", { name: "Live meeting" })).toHaveCount(0);
  await expect.poll(async () => (await lastReport(request)).closeReason).toBe("left");
});
