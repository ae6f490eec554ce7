// End-to-end flows: the built web client in Debian's Chromium against dev-service in test mode.
// The client is built once into build/e2e-dist (e2e/buildClient.ts); each worker starts its own
// dev-service on a free port, which serves that build on the same origin, as the service serves the
// client in a browser (e2e/fixtures.ts). Flows import `test` and `expect` from e2e/fixtures.ts.
import { defineConfig } from "@playwright/test";
import type { ServiceOptions } from "./e2e/fixtures.ts";

export default defineConfig<object, ServiceOptions>({
  testDir: "e2e",
  testMatch: "*.spec.ts",
  globalSetup: "./e2e/buildClient.ts",
  // Flows spread over the workers one by one (each resets its worker's service first), so the
  // long files do not end the run alone. Four leave room on 8 cores for the browsers' renderers
  // and the services.
  fullyParallel: true,
  workers: 4,
  retries: 0,
  timeout: 20_000,
  expect: { timeout: 5_000 },
  reporter: "list",
  use: {
    dist: "build/e2e-dist",
    browserName: "chromium",
    launchOptions: {
      // Chromium's headless shell: the same engine without the browser's own windows and pages,
      // which the full browser keeps drawing beside each flow's page (a third of the run's time).
      executablePath: "/usr/bin/chromium-headless-shell",
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    },
    trace: "retain-on-failure",
  },
});
