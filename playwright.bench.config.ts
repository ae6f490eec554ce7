// Benchmarks in a real browser: the flows' set-up with a benchmark build of the client, which
// shows its render counter to the page. Run by scripts/bench.sh; figures go to standard output.
import { defineConfig } from "@playwright/test";
import base from "./playwright.config.ts";

const service = String(base.use?.baseURL);
const port = new URL(service).port;
const dist = "build/bench-dist";

export default defineConfig({
  ...base,
  testMatch: "*.bench.ts",
  timeout: 300_000,
  // A trace snapshots the whole page around every action, which the figures would then include.
  use: { ...base.use, trace: "off" },
  webServer: {
    ...(base.webServer as object),
    command:
      `VITE_TOVREL_SERVER=${service} VITE_TOVREL_BENCH=1 npx vite build --minify false --outDir ${dist} --emptyOutDir --logLevel warn` +
      ` && PORT=${port} exec npx tsx dev-service/main.ts --test --dist ${dist}`,
  },
});
