// @vitest-environment node
import { execFileSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, expect, it } from "vitest";

// scripts/run.sh on a first start with a display, with the tools it calls replaced by stubs that
// write down how they were called: what it builds, and how often, is what a newcomer waits for.
let root = "";
afterEach(() => rmSync(root, { recursive: true, force: true }));

function stub(bin: string, name: string, body: string): void {
  const path = join(bin, name);
  writeFileSync(path, `#!/usr/bin/env bash\necho "${name} $*" >>"$CALLS"\n${body}\n`);
  chmodSync(path, 0o755);
}

it("a first run builds the web client once, for the run's own build, and leaves dist/ alone", () => {
  root = mkdtempSync(join(tmpdir(), "tovrel-run-"));
  const bin = join(root, "bin");
  mkdirSync(join(root, "scripts"), { recursive: true });
  mkdirSync(bin);
  for (const script of ["run.sh", "build.sh"]) copyFileSync(join("scripts", script), join(root, "scripts", script));
  writeFileSync(join(root, "scripts", "setup.sh"), "#!/usr/bin/env bash\n");
  chmodSync(join(root, "scripts", "setup.sh"), 0o755);
  stub(bin, "npx", "");
  stub(bin, "npm", "");
  // A build of the program leaves a program that exits at once, as if its window were closed.
  stub(bin, "cmake", 'if [ "$1" = --build ]; then mkdir -p "$2"; printf "#!/bin/sh\\n" >"$2/Tovrel"; chmod +x "$2/Tovrel"; fi');
  stub(bin, "node", "sleep 5");
  stub(bin, "curl", "");
  const calls = join(root, "calls.log");
  execFileSync("bash", ["scripts/run.sh"], {
    cwd: root,
    env: { PATH: `${bin}:/usr/bin:/bin`, CALLS: calls, DISPLAY: ":0", HOME: root },
    stdio: "pipe",
    timeout: 20_000,
  });

  const lines = readFileSync(calls, "utf8").trim().split("\n");
  const clientBuilds = lines.filter((line) => /^npx vite build\b/.test(line) || /^npm run .*build\b/.test(line));
  expect(clientBuilds).toHaveLength(1);
  expect(clientBuilds[0]).toContain("--outDir");
  expect(clientBuilds[0]).not.toMatch(/--outDir \S*\/dist( |$)/);
  // Every configuration of the run's build embeds that client instead of building another.
  const configures = lines.filter((line) => line.startsWith("cmake -S desktop"));
  expect(configures.length).toBeGreaterThan(0);
  for (const line of configures) expect(line).toContain("-DTOVREL_WEB_BUILD=OFF");
});
