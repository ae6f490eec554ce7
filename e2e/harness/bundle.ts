// Bundles the harness entry for the blank page: the client's own modules, unchanged, in one script.
// Run directly (`tsx e2e/harness/bundle.ts`), it prints the script, which the desktop's window test loads.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import type { Page } from "@playwright/test";

export type ClientModules = typeof import("../../src/uploads") & {
  mountFrame: (html: string, editable: boolean) => void;
};

let bundled: Promise<string> | undefined;

function bundle(): Promise<string> {
  bundled ??= build({
    entryPoints: [path.join(path.dirname(fileURLToPath(import.meta.url)), "uploadsEntry.tsx")],
    bundle: true,
    write: false,
    format: "iife",
    jsx: "automatic",
    target: "es2022",
    // The build's settings (`import.meta.env`) are empty here: the modules take their defaults.
    define: { "process.env.NODE_ENV": '"production"', "import.meta.env": "{}" },
    logLevel: "silent",
  }).then((result) => result.outputFiles[0].text);
  return bundled;
}

/** Opens the service's blank page with the client modules on `window.clientModules`. */
export async function openHarness(page: Page): Promise<void> {
  await page.goto("/__test/blank");
  await page.addScriptTag({ content: await bundle() });
  await page.waitForFunction(() => "clientModules" in window);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  void bundle().then((script) => process.stdout.write(script));
}
