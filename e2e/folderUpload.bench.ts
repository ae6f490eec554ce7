// Folder upload figures: a picked folder zipped and sent by the client in Chromium to dev-service,
// with zip, PUT and total throughput and the renderer's peak memory beside the archive's size,
// and the same folders through zip -r -6, zip -0 and curl -T for reference. Run by bench.sh.
import { execFile, execFileSync, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { serve } from "@hono/node-server";
import { chromium } from "@playwright/test";
import { createApp } from "../dev-service/app.ts";
import { openHarness } from "./harness/bundle.ts";

const MIB = 1024 * 1024;
const scratch = process.argv[2] ?? "/tmp/tovrel-folder-bench";
const only = process.argv[3];

type Case = { name: string; make: (dir: string) => void };
const LINE = "the quick brown fox jumps over the lazy dog 0123456789\n";

function bigFile(dir: string, mib: number, kind: "text" | "random"): void {
  const file = path.join(dir, kind === "text" ? "big.txt" : "big.bin");
  const block = kind === "text" ? Buffer.from(LINE.repeat(Math.ceil(MIB / LINE.length)).slice(0, MIB)) : null;
  writeFileSync(file, "");
  for (let i = 0; i < mib; i++) writeFileSync(file, block ?? randomBytes(MIB), { flag: "a" });
}

const CASES: Case[] = [
  ...[16, 128, 900].flatMap((mib) =>
    (["text", "random"] as const).map((kind) => ({ name: `${mib} MiB ${kind}`, make: (dir: string) => bigFile(dir, mib, kind) })),
  ),
  {
    name: "5,000 x 8 KiB",
    make: (dir) => {
      for (let i = 0; i < 5000; i++) {
        const sub = path.join(dir, `d${i % 50}`);
        mkdirSync(sub, { recursive: true });
        writeFileSync(path.join(sub, `f${i}.txt`), i % 2 ? randomBytes(8192) : Buffer.from(LINE.repeat(160).slice(0, 8192)));
      }
    },
  },
];

function folderBytes(dir: string): number {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .reduce((sum, entry) => sum + statSync(path.join(entry.parentPath, entry.name)).size, 0);
}

function rendererRss(): number {
  const found = spawnSync("pgrep", ["-f", "chromium.*--type=renderer"], { encoding: "utf8" }).stdout.trim().split("\n").filter(Boolean);
  let total = 0;
  for (const pid of found) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) * 1024;
    } catch {
      // The process ended between listing and reading.
    }
  }
  return total;
}

const rate = (bytes: number, ms: number) => (ms > 0 ? ((bytes / MIB) * 1000) / ms : 0).toFixed(1);
const mib = (bytes: number) => (bytes / MIB).toFixed(1);

function timed(work: () => void): number {
  const start = performance.now();
  work();
  return performance.now() - start;
}

async function main(): Promise<void> {
  rmSync(scratch, { recursive: true, force: true });
  mkdirSync(scratch, { recursive: true });
  const { app } = createApp({ dev: true, test: true, distDir: scratch });
  const server = await new Promise<{ port: number; close: () => void }>((resolve) => {
    const running = serve({ fetch: app.fetch, hostname: "127.0.0.1", port: 0 }, (info) =>
      resolve({ port: info.port, close: () => running.close() }),
    );
  });
  const base = `http://127.0.0.1:${server.port}`;
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const { token } = (await (await fetch(`${base}/__test/token`, { method: "POST", body: "{}" })).json()) as { token: string };
  console.log("case                 input MiB  archive MiB   zip MB/s   PUT MB/s  total MB/s  renderer peak / growth MiB");
  try {
    for (const { name, make } of CASES.filter((c) => !only || c.name.startsWith(only))) {
      const dir = path.join(scratch, "Folder");
      rmSync(dir, { recursive: true, force: true });
      mkdirSync(dir);
      make(dir);
      const input = folderBytes(dir);
      const page = await browser.newPage({ baseURL: base });
      await openHarness(page);
      // tsx names functions through a helper of its own, which the page must have for evaluated code.
      await page.evaluate("window.__name = (fn) => fn");
      await page.evaluate(() => {
        const picker = document.createElement("input");
        picker.type = "file";
        picker.webkitdirectory = true;
        document.body.append(picker);
      });
      await page.locator("input[type=file]").setInputFiles(dir);
      const before = rendererRss();
      let peak = before;
      const sampler = setInterval(() => (peak = Math.max(peak, rendererRss())), 100);
      const figures = await page.evaluate(async (token) => {
        const start = performance.now();
        const listing = await window.clientModules.folderFromPicker(document.querySelector("input")!.files)!.read();
        const marks: Record<string, number> = {};
        const result = await window.clientModules.runFolderUpload(
          listing,
          { baseUrl: location.origin, authToken: token, sceneId: "scn_launch" },
          { onProgress: ({ stage }) => (marks[stage] ??= performance.now()) },
        );
        return { zipMs: marks.uploading - start, putMs: marks.unpacking - marks.uploading, totalMs: performance.now() - start, archive: result.size };
      }, token);
      clearInterval(sampler);
      await page.close();
      console.log(
        `${name.padEnd(20)} ${mib(input).padStart(9)} ${mib(figures.archive).padStart(12)} ${rate(input, figures.zipMs).padStart(10)} ` +
          `${rate(figures.archive, figures.putMs).padStart(10)} ${rate(input, figures.totalMs).padStart(11)} ${mib(peak).padStart(14)} / ${mib(peak - before)}`,
      );

      const deflated = path.join(scratch, "ref6.zip");
      const stored = path.join(scratch, "ref0.zip");
      const zip6 = timed(() => execFileSync("zip", ["-q", "-r", "-6", deflated, "Folder"], { cwd: scratch }));
      const zip0 = timed(() => execFileSync("zip", ["-q", "-r", "-0", stored, "Folder"], { cwd: scratch }));
      const size = statSync(deflated).size;
      const incoming = (await (
        await fetch(`${base}/api/scenes/scn_launch/folders/incoming`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
          body: JSON.stringify({ size }),
        })
      ).json()) as { upload_url: string };
      // curl runs beside this process, whose event loop serves the upload.
      const curlStart = performance.now();
      await new Promise<void>((resolve, reject) =>
        execFile("curl", ["-s", "-f", "-o", "/dev/null", "-T", deflated, incoming.upload_url], (error) =>
          error ? reject(new Error(`curl -T failed: ${error.message}`)) : resolve(),
        ),
      );
      const curl = performance.now() - curlStart;
      console.log(
        `${"".padEnd(20)} reference: zip -r -6 ${rate(input, zip6)} MB/s (${mib(size)} MiB), zip -0 ${rate(input, zip0)} MB/s, curl -T ${rate(size, curl)} MB/s`,
      );
      rmSync(deflated, { force: true });
      rmSync(stored, { force: true });
    }
  } finally {
    await browser.close();
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

await main();
