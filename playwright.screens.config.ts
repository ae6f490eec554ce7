// The gallery of screens (scripts/screens.sh): the flows' set-up, each screen a test that draws it
// in light and dark at two window sizes. Four pages at once; no retries, no traces.
import { defineConfig } from "@playwright/test";
import type { ServiceOptions } from "./e2e/fixtures.ts";
import base from "./playwright.config.ts";

export default defineConfig<object, ServiceOptions>({
  ...base,
  testMatch: "*.gallery.ts",
  timeout: 60_000,
  expect: { timeout: 15_000 },
  reporter: "line",
  use: { ...base.use, trace: "off" },
});
