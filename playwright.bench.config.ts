// Benchmarks in a real browser: the flows' set-up with a benchmark build of the client, which
// shows its render counter to the page. Run by scripts/bench.sh; figures go to standard output.
import { defineConfig } from "@playwright/test";
import type { ServiceOptions } from "./e2e/fixtures.ts";
import base from "./playwright.config.ts";

export default defineConfig<object, ServiceOptions>({
  ...base,
  testMatch: "*.bench.ts",
  timeout: 300_000,
  // One benchmark at a time: figures taken beside another browser measure the neighbour too.
  workers: 1,
  // A trace snapshots the whole page around every action, which the figures would then include.
  // Figures come from the full browser, as a person would run the client in it.
  use: {
    ...base.use,
    dist: "build/bench-dist",
    benchBuild: true,
    trace: "off",
    launchOptions: { ...base.use?.launchOptions, executablePath: "/usr/bin/chromium" },
  },
});
