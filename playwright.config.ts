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
  // A spec file's flows run in order in one worker; files spread over the workers, each with its
  // own service. Four leave room on 8 cores for the browsers' renderers and the services.
  fullyParallel: false,
  workers: 4,
  retries: 0,
  timeout: 20_000,
  expect: { timeout: 5_000 },
  reporter: "list",
  use: {
    dist: "build/e2e-dist",
    browserName: "chromium",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    },
    trace: "retain-on-failure",
  },
});
