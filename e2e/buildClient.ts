// Builds the client once before any worker starts; every worker's dev-service serves this build.
// Its service address is `{port}`-relative: the page talks to the service on 127.0.0.1 at the port
// it was served from, whichever worker's service that is (and whatever host name the page used).
// scripts/test.sh builds it beside the host (`npx tsx e2e/buildClient.ts`) and tells the flows so
// with TOVREL_E2E_CLIENT_BUILT=1.
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import type { FullConfig } from "@playwright/test";
import type { ServiceOptions } from "./fixtures.ts";

function build(dist: string, benchBuild: boolean): void {
  const built = spawnSync(
    "npx",
    ["vite", "build", "--outDir", dist, "--emptyOutDir", "--logLevel", "warn", ...(benchBuild ? ["--minify", "false"] : [])],
    {
      stdio: "inherit",
      env: { ...process.env, VITE_TOVREL_SERVER: "http://127.0.0.1:{port}", ...(benchBuild ? { VITE_TOVREL_BENCH: "1" } : {}) },
    },
  );
  if (built.status !== 0) throw new Error(`the client build failed (exit ${built.status})`);
}

export default function buildClient(config: FullConfig): void {
  const { dist, benchBuild } = config.projects[0].use as Partial<ServiceOptions>;
  if (!dist) throw new Error("the config names no client build (`use.dist`)");
  if (process.env.TOVREL_E2E_CLIENT_BUILT === "1" && !benchBuild) return;
  build(dist, benchBuild ?? false);
}

// Run on its own: the flows' build, where the flows' config expects it.
if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const { default: flows } = await import("../playwright.config.ts");
  build((flows.use as ServiceOptions).dist, false);
}
