import { expect, test } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { fakeDevices } from "./capture.ts";
import { meetingReports } from "./meetingSupport.ts";

test.use(fakeDevices("--use-fake-ui-for-media-stream=deny"));

test.beforeEach(async ({ request }) => resetService(request));

test("a refused microphone says how to allow it, and nothing reaches the meeting", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/studio/sketches");
  const bar = page.getByRole("region", { name: "Live meeting" });
  await bar.getByRole("button", { name: "Join with this browser" }).click();
  await expect(bar.getByRole("status")).toHaveText("Microphone access was refused. Allow it for this site to join.");
  await expect(bar.getByRole("button", { name: "Join with this browser" })).toBeVisible();
  expect(await meetingReports(request)).toEqual([]);
});
