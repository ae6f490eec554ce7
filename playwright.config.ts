// End-to-end flows: the built web client in Debian's Chromium against dev-service in test mode.
// The client is built into build/e2e-dist with its service address pointed at that dev-service,
// which serves it on the same origin, as the service serves the client in a browser.
import { spawnSync } from "node:child_process";
import { defineConfig } from "@playwright/test";

// The config is loaded again in each worker; they inherit the port the first load picked.
function freePort(): string {
  const probe = spawnSync(
    process.execPath,
    ["-e", "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})"],
    { encoding: "utf8" },
  );
  const port = probe.stdout.trim();
  if (!/^\d+$/.test(port)) throw new Error(`cannot find a free port: ${probe.stderr}`);
  return port;
}

const port = (process.env.TOVREL_E2E_PORT ||= freePort());
const service = `http://127.0.0.1:${port}`;
const dist = "build/e2e-dist";

export default defineConfig({
  testDir: "e2e",
  testMatch: "*.spec.ts",
  fullyParallel: false,
  // The flows share one dev-service and reset it; one worker keeps them from stepping on each other.
  workers: 1,
  retries: 0,
  timeout: 20_000,
  expect: { timeout: 5_000 },
  reporter: "list",
  use: {
    baseURL: service,
    browserName: "chromium",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    },
    trace: "retain-on-failure",
  },
  webServer: {
    command:
      `VITE_TOVREL_SERVER=${service} npx vite build --outDir ${dist} --emptyOutDir --logLevel warn` +
      ` && PORT=${port} exec npx tsx dev-service/main.ts --test --dist ${dist}`,
    url: `${service}/health`,
    timeout: 120_000,
    reuseExistingServer: false,
    stdout: "ignore",
    stderr: "pipe",
  },
});
