// Uploads and the HTML message frame, driven in a blank page of the service's origin with the
// client's own modules: what reaches dev-service, and archives checked by three other readers.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { openHarness, type ClientModules } from "./harness/bundle";
import { devToken, hostCalls, installHostBridge, requestLog, resetService } from "./support";

declare global {
  interface Window {
    clientModules: ClientModules;
    frameEdits: (string | undefined)[];
  }
}

const STAMP = new Date(Date.UTC(2024, 2, 10, 12, 34, 57));
const NFC = "caf\u00e9 nfc.txt";
const NFD = "cafe\u0301 nfd.txt";
// Relative paths and bodies of the folder the person picks; junk and tool folders come on top.
const KEPT: Record<string, string> = {
  [NFC]: "composed",
  [NFD]: "decomposed",
  "日本語/メモ.md": "# メモ\n".repeat(20),
  "emoji 🎉/party.txt": "party ".repeat(30),
  "photo.JPG": "not really a jpeg but long enough to be deflated if it were text",
  "tiny.txt": "ten bytes!",
};

let root: string;
test.beforeAll(() => {
  root = mkdtempSync(path.join(tmpdir(), "upload-flow-"));
  const folder = path.join(root, "Project");
  const files = { ...KEPT, ".DS_Store": "junk", "sub/._resource": "junk", "node_modules/pkg/index.js": "module.exports = 1" };
  for (const [relative, body] of Object.entries(files)) {
    const where = path.join(folder, relative);
    mkdirSync(path.dirname(where), { recursive: true });
    writeFileSync(where, body);
    utimesSync(where, STAMP, STAMP);
  }
  mkdirSync(path.join(folder, "empty", "deeper"), { recursive: true });
});
test.afterAll(() => rmSync(root, { recursive: true, force: true }));

async function pickFolder(page: Page): Promise<void> {
  await page.evaluate(() => {
    const input = document.createElement("input");
    input.type = "file";
    input.webkitdirectory = true;
    document.body.append(input);
  });
  await page.locator("input[type=file]").setInputFiles(path.join(root, "Project"));
}

function checkArchive(bytes: Buffer, name: string) {
  const where = path.join(root, name);
  writeFileSync(where, bytes);
  expect(execFileSync("unzip", ["-t", where], { encoding: "utf8" })).toContain("No errors detected");
  expect(execFileSync("zipinfo", [where], { encoding: "utf8" })).toMatch(/\d+ files?, \d+ bytes uncompressed/);
  const read = execFileSync(
    "python3",
    [
      "-c",
      "import sys,zipfile,json\nz=zipfile.ZipFile(sys.argv[1])\nprint(json.dumps({'bad':z.testzip(),'entries':[[i.filename,list(i.date_time),i.flag_bits,z.read(i).decode()] for i in z.infolist()]}))",
      where,
    ],
    { encoding: "utf8" },
  );
  return JSON.parse(read) as { bad: string | null; entries: [string, number[], number, string][] };
}

function localFields(zone: string): number[] {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: zone,
    hourCycle: "h23",
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
    second: "numeric",
  }).formatToParts(STAMP);
  const get = (type: string) => Number(parts.find((part) => part.type === type)!.value);
  return [get("year"), get("month"), get("day"), get("hour"), get("minute"), get("second") - (get("second") % 2)];
}

const sortedPaths = Object.keys(KEPT).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

for (const zone of ["UTC", "America/Los_Angeles", "Pacific/Kiritimati"]) {
  test.describe(`a picked folder zipped in ${zone}`, () => {
    test.use({ timezoneId: zone });

    test("keeps every name as picked, leaves out junk and tool folders, and dates entries in local time", async ({ page }) => {
      await openHarness(page);
      await pickFolder(page);
      const zipped = await page.evaluate(async () => {
        const source = window.clientModules.folderFromPicker(document.querySelector("input")!.files)!;
        const listing = await source.read();
        const archive = await window.clientModules.zipFolder(listing.files.map(({ path: p, file }) => ({ path: `folder/${p}`, file })));
        return { name: listing.name, skipped: listing.skipped, bytes: Array.from(new Uint8Array(await archive.arrayBuffer())) };
      });
      expect([zipped.name, zipped.skipped]).toEqual(["Project", ["node_modules/"]]);
      const read = checkArchive(Buffer.from(zipped.bytes), `picked-${zone.replace("/", "-")}.zip`);
      expect(read.bad).toBeNull();
      expect(read.entries.map(([name]) => name)).toEqual(sortedPaths.map((p) => `folder/${p}`));
      expect(read.entries.map(([, , , body]) => body)).toEqual(sortedPaths.map((p) => KEPT[p]));
      for (const [, date, flags] of read.entries) expect([date, flags]).toEqual([localFields(zone), 0x0808]);
    });
  });
}

async function sceneCells(request: APIRequestContext, token: string) {
  const answer = await request.get("/api/scenes/scn_launch/full", { headers: { Authorization: `Bearer ${token}` } });
  return ((await answer.json()) as { assets: { id: string; type: string; name: string; metadata?: Record<string, unknown> }[] }).assets;
}

async function uploadRecords(request: APIRequestContext) {
  return (await (await request.get("/__test/uploads")).json()) as {
    puts: { authorization: string | null; contentType: string | null; bytes: number; status: number }[];
    clientLogs: Record<string, unknown>[];
  };
}

test.describe("uploads into a scene", () => {
  test.beforeEach(async ({ request }) => resetService(request));

  test("a file: the exact presign body, a PUT without the session, and the file cell", async ({ page, request }) => {
    const token = await devToken(request);
    await openHarness(page);
    const body = "hello from the flow";
    const result = await page.evaluate(
      ({ token, body }) =>
        window.clientModules.runFileUpload(new File([body], "notes.txt", { type: "text/plain" }), {
          baseUrl: location.origin,
          authToken: token,
          sceneId: "scn_launch",
        }),
      { token, body },
    );
    const presign = (await requestLog(request)).filter((entry) => entry.path === "/api/uploads/presign");
    expect(presign.map((entry) => [entry.authorization, entry.body])).toEqual([
      [
        `Bearer ${token}`,
        { filename: "notes.txt", contentType: "text/plain", sizeBytes: body.length, hash: createHash("sha256").update(body).digest("hex") },
      ],
    ]);
    expect((await uploadRecords(request)).puts).toEqual([{ authorization: null, contentType: "text/plain", bytes: body.length, status: 200 }]);
    const cell = (await sceneCells(request, token)).find((asset) => asset.id === result.assetId);
    expect(cell).toMatchObject({ type: "tovrel/file", name: "notes.txt", metadata: { url: result.url, filename: "notes.txt", size_bytes: body.length } });
    expect(await (await request.get(result.url)).text()).toBe(body);
  });

  test("a refused presign fails with the service's words and writes one log entry", async ({ page, request }) => {
    const token = await devToken(request);
    await request.post("/__test/fail", { data: { method: "POST", path: "/api/uploads/presign", status: 507, body: { error: "Storage is full" } } });
    await openHarness(page);
    const failure = await page.evaluate(
      (token) =>
        window.clientModules
          .runFileUpload(new File(["hello from the flow"], "notes.txt", { type: "text/plain" }), { baseUrl: location.origin, authToken: token, sceneId: "scn_launch" })
          .then(() => "uploaded", (error: Error) => error.message),
      token,
    );
    expect(failure).toBe("Storage is full");
    const online = await page.evaluate(() => navigator.onLine);
    await expect.poll(async () => (await uploadRecords(request)).clientLogs.length).toBe(1);
    const logged = (await requestLog(request)).filter((entry) => entry.path === "/api/client-logs");
    expect(logged.map((entry) => [entry.authorization, entry.body])).toEqual([
      [
        `Bearer ${token}`,
        {
          logs: [
            {
              level: "error",
              message: "[Upload] presign failed for notes.txt (0 KB): Storage is full",
              error: "Storage is full",
              context: { view: "upload", sceneId: "scn_launch" },
              upload: {
                stage: "presign",
                name: "notes.txt",
                sizeBytes: 19,
                contentType: "text/plain",
                sentFraction: 0,
                elapsedMs: expect.any(Number),
                online,
                userAgent: expect.stringContaining("Chrom"),
              },
              timestamp: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
            },
          ],
        },
      ],
    ]);
    expect((await uploadRecords(request)).puts).toEqual([]);
  });

  test("a folder goes through every stage into a folder cell whose archive other readers accept", async ({ page, request }) => {
    const token = await devToken(request);
    await openHarness(page);
    await pickFolder(page);
    const { result, stages } = await page.evaluate(async (token) => {
      const listing = await window.clientModules.folderFromPicker(document.querySelector("input")!.files)!.read();
      const stages: string[] = [];
      const result = await window.clientModules.runFolderUpload(
        listing,
        { baseUrl: location.origin, authToken: token, sceneId: "scn_launch" },
        { onProgress: ({ stage }) => stages.push(stage) },
      );
      return { result, stages };
    }, token);
    expect([...new Set(stages)]).toEqual(["zipping", "uploading", "unpacking"]);
    expect(result).toMatchObject({ name: "Project", count: sortedPaths.length, skipped: ["node_modules/"] });
    const cell = (await sceneCells(request, token)).find((asset) => asset.id === result.assetId);
    expect(cell).toMatchObject({ type: "tovrel/folder", name: "Project" });
    const read = checkArchive(Buffer.from(await (await request.get(result.url)).body()), "uploaded.zip");
    expect(read.entries.map(([name]) => name)).toEqual(sortedPaths.map((p) => `folder/${p}`));
    expect((await uploadRecords(request)).puts.map((put) => put.authorization)).toEqual([null]);
  });

  test("a folder cancelled while it uploads ends with the cancel text and no log entry", async ({ page, request }) => {
    const token = await devToken(request);
    await request.put("/__test/upload-speed", { data: { bytesPerSecond: 200_000 } });
    await openHarness(page);
    const outcome = await page.evaluate(async (token) => {
      const noise = new Uint8Array(3 * 1024 * 1024);
      for (let at = 0; at < noise.length; at += 65536) crypto.getRandomValues(noise.subarray(at, at + 65536));
      const file = new File([noise], "noise.bin");
      const stop = new AbortController();
      return window.clientModules
        .runFolderUpload(
          { name: "slow", files: [{ path: "noise.bin", file }], size: file.size, skipped: [] },
          { baseUrl: location.origin, authToken: token, sceneId: "scn_launch" },
          {
            signal: stop.signal,
            onProgress: ({ stage }) => {
              if (stage === "uploading" && !stop.signal.aborted) setTimeout(() => stop.abort(), 300);
            },
          },
        )
        .then(() => "finished", (error: Error) => error.message);
    }, token);
    expect(outcome).toBe("Upload cancelled");
    await page.waitForTimeout(300);
    expect((await uploadRecords(request)).clientLogs).toEqual([]);
    expect((await requestLog(request)).some((entry) => entry.path === "/api/scenes/scn_launch/folders")).toBe(false);
  });
});

test.describe("the HTML message frame", () => {
  const HOSTILE = `<html><head><meta http-equiv="refresh" content="0;url=https://evil.test/"></head><body>
<script>parent.document.title = "script ran"</script>
<img src="x" onerror="parent.document.title = 'handler ran'">
<p><a id="ok" href="https://example.org/ok" target="_blank">ok link</a></p>
<p><a id="self" href="https://example.org/self" target="_self">self link</a></p>
<p><a id="js" href="javascript:parent.document.title='link ran'">js link</a></p>
<p><a id="file" href="file:///etc/passwd">file link</a></p>
<p><a id="sms" href="sms:+15550100">sms link</a></p>
<form action="https://evil.test/"><button id="submit">send form</button></form>
</body></html>`;

  test("runs nothing from the message and hands only its https links to the opener", async ({ page, context }) => {
    await installHostBridge(page);
    await openHarness(page);
    await page.evaluate((html) => window.clientModules.mountFrame(html, false), HOSTILE);
    const frame = page.frameLocator("iframe[title=Message]");
    for (const id of ["ok", "self", "js", "file", "sms", "submit"]) await frame.locator(`#${id}`).click();
    await expect.poll(async () => (await hostCalls(page)).filter((c) => c.name === "plugin:opener|open_url")).toEqual([
      { name: "plugin:opener|open_url", args: { url: "https://example.org/ok" } },
      { name: "plugin:opener|open_url", args: { url: "https://example.org/self" } },
    ]);
    await page.waitForTimeout(500);
    expect(await hostCalls(page)).toHaveLength(2);
    expect(page.frames().map((f) => f.url())).toContain("about:srcdoc");
    expect(await page.title()).toBe("blank");
    expect(context.pages()).toHaveLength(1);
    expect(await frame.locator("meta[http-equiv=refresh]").count()).toBe(0);
    expect(page.frames().map((f) => f.url())).not.toContain("https://evil.test/");
  });

  test("tells an edit, and nothing once the edit is undone", async ({ page }) => {
    await openHarness(page);
    await page.evaluate(() => window.clientModules.mountFrame("<p>Hello</p>", true));
    const paragraph = page.frameLocator("iframe[title=Message]").locator("p");
    await paragraph.click();
    await page.keyboard.press("End");
    await page.keyboard.type("!");
    await expect.poll(() => page.evaluate(() => window.frameEdits.at(-1))).toBe("<p>Hello!</p>");
    await page.keyboard.press("Control+z");
    await expect.poll(() => page.evaluate(() => window.frameEdits.length > 1 && window.frameEdits.at(-1) === undefined)).toBe(true);
  });
});
