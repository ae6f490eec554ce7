// The Chromium half of the window beside Chromium benchmark (scripts/bench.sh): one screen's page
// probe (a bundled module of e2e/screens), named by TOVREL_SCREEN_PROBE, run exactly as
// desktop/bench/window_bench.cpp runs it in the desktop window, in a page of the window's size.
import { readFile } from "node:fs/promises";
import { test } from "./fixtures.ts";
import type { Screen, Service } from "./screens/screen.ts";
import { devToken, resetService, seedStorage } from "./support.ts";

type Window = { __screen: Screen };

const probe = process.env.TOVREL_SCREEN_PROBE;

test("a screen measured by its page probe", async ({ page, request, baseURL }) => {
  test.skip(!probe, "scripts/bench.sh names a bundled screen probe in TOVREL_SCREEN_PROBE");
  await resetService(request);
  const service: Service = { base: baseURL!, token: await devToken(request) };
  await seedStorage(page, { "tovrel.token": service.token });
  // The desktop window's default size.
  await page.setViewportSize({ width: 1000, height: 720 });
  await page.addInitScript({ content: await readFile(probe!, "utf8") });
  await page.goto("/index.html");
  const address = await page.evaluate(async (service) => {
    const screen = (window as unknown as Window).__screen;
    await screen.prepare?.(service);
    return screen.address;
  }, service);
  await page.goto(`/${address}`);
  for (const line of await page.evaluate(() => (window as unknown as Window).__screen.run())) console.log(line);
});
