// @vitest-environment node
// Node, not jsdom: the archive is written from real file streams.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { FakeXhr, nextPut } from "./fakeXhr";
import { listFolder, type FolderListing } from "./folders";
import { runFolderUpload } from "./folderUpload";

const BASE = "https://svc.test";
const target = { baseUrl: BASE, authToken: "tok", sceneId: "s 1" };

let answers: Record<string, Response>;
let requests: { url: string; body: Record<string, unknown> }[];

beforeEach(() => {
  FakeXhr.sent = [];
  requests = [];
  answers = {
    "/api/scenes/s%201/folders/incoming": jsonResponse({ upload_url: "https://store.test/in/1", incoming: "inc1" }),
    "/api/scenes/s%201/folders": jsonResponse({
      url: "https://files.test/proj",
      name: "proj",
      bytes: 42,
      count: 2,
      asset_id: "ast_f",
      created: true,
      skipped: ["empty/"],
    }),
  };
  vi.stubGlobal("XMLHttpRequest", FakeXhr);
  vi.stubGlobal("navigator", { onLine: true, userAgent: "test agent" });
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = requestUrl(input);
      requests.push({ url, body: JSON.parse(init.body as string) as Record<string, unknown> });
      return Promise.resolve(answers[url.slice(BASE.length)] ?? jsonResponse({}));
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

const listing = (): FolderListing =>
  listFolder("proj", [
    { path: "b.txt", file: new File(["bee"], "b.txt") },
    { path: "node_modules/x.js", file: new File(["x"], "x.js") },
    { path: "a.txt", file: new File(["ay"], "a.txt") },
  ]);
const logged = () => requests.filter((request) => request.url.endsWith("/api/client-logs"));

describe("runFolderUpload", () => {
  it("packs, sends and unpacks, reporting each stage, and joins both lists of skipped paths", async () => {
    const stages: string[] = [];
    const upload = runFolderUpload(listing(), { ...target, private: true }, { onProgress: ({ stage }) => stages.push(stage) });
    const put = await nextPut();
    const archive = put.body as File;
    expect([archive.name, archive.type, put.url]).toEqual(["proj.zip", "application/zip", "https://store.test/in/1"]);
    expect(put.headers).toEqual({ "Content-Type": "application/zip" });
    put.progress(1, 2);
    put.respond(200);
    expect(await upload).toEqual({
      url: "https://files.test/proj",
      name: "proj",
      size: 42,
      count: 2,
      assetId: "ast_f",
      created: true,
      skipped: ["node_modules/", "empty/"],
    });
    expect([...new Set(stages)]).toEqual(["zipping", "uploading", "unpacking"]);
    expect(requests.map((request) => [request.url.slice(BASE.length), request.body])).toEqual([
      ["/api/scenes/s%201/folders/incoming", { size: archive.size }],
      ["/api/scenes/s%201/folders", { name: "proj", incoming: "inc1", private: true }],
    ]);
    const names = new TextDecoder().decode(new Uint8Array(await archive.arrayBuffer()));
    expect(names.indexOf("folder/a.txt")).toBeLessThan(names.indexOf("folder/b.txt"));
  });

  it.each([
    ["an empty folder", { name: "proj", files: [], size: 0, skipped: [] }, "proj has no files to add"],
    [
      "5001 files",
      { name: "proj", files: Array.from({ length: 5001 }, (_, i) => ({ path: `f${i}`, file: new File([], "f") })), size: 0, skipped: [] },
      "proj has over 5000 files; a folder takes up to 5000",
    ],
    [
      "more than 4 GiB less 64 MiB",
      { name: "proj", files: [{ path: "a", file: new File([], "a") }], size: 4 * 1024 ** 3, skipped: [] },
      "proj holds 4.0 GB; a folder takes up to 3.9 GB",
    ],
  ])("refuses %s before any request", async (_, bad, message) => {
    await expect(runFolderUpload(bad, target)).rejects.toThrow(message);
    expect(requests).toEqual([]);
  });

  it("ends a cancel during the transfer with the cancel text and no log entry", async () => {
    const stop = new AbortController();
    const upload = runFolderUpload(listing(), target, { signal: stop.signal });
    const put = await nextPut();
    stop.abort();
    await expect(upload).rejects.toThrow("Upload cancelled");
    expect(put.aborted).toBe(true);
    expect(logged()).toEqual([]);
  });

  it.each([
    ["/api/scenes/s%201/folders/incoming", "Could not start the folder upload (500)", "presign", false],
    ["/api/scenes/s%201/folders", "Could not add the folder (500)", "unpack", true],
  ])("reports a refusal of %s to the client log under the archive's name", async (path, message, stage, needsPut) => {
    answers[path] = new Response("", { status: 500 });
    const upload = runFolderUpload(listing(), target);
    if (needsPut) (await nextPut()).respond(200);
    await expect(upload).rejects.toThrow(message);
    const entry = (logged()[0].body.logs as Record<string, unknown>[])[0];
    expect(entry).toMatchObject({ level: "error", error: message, upload: { stage, name: "proj.zip", contentType: "application/zip" } });
  });
});
