import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { FakeXhr, nextPut } from "./fakeXhr";
import { presignBody, runFileUpload } from "./fileUpload";
import { formatUploadSize } from "./limits";

const BASE = "https://svc.test";
const target = { baseUrl: BASE, authToken: "tok", sceneId: "scene/1" };

type Answer = Response | (() => Response);
let answers: Record<string, Answer>;
let requests: { url: string; init: RequestInit }[];

beforeEach(() => {
  FakeXhr.sent = [];
  requests = [];
  answers = {};
  vi.stubGlobal("XMLHttpRequest", FakeXhr);
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = requestUrl(input);
      requests.push({ url, init });
      const answer = answers[url.slice(BASE.length)];
      if (!answer) return Promise.resolve(jsonResponse({}));
      return Promise.resolve(typeof answer === "function" ? answer() : answer);
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const sent = (path: string) => requests.filter((request) => request.url === BASE + path);
const bodyOf = (request: { init: RequestInit }) => JSON.parse(request.init.body as string) as Record<string, unknown>;
const logs = () => sent("/api/client-logs").map((request) => (bodyOf(request).logs as Record<string, unknown>[])[0]);

describe("formatUploadSize", () => {
  it.each([
    [900, "1 KB"],
    [1536 * 1024, "2 MB"],
    [1.5 * 1024 ** 3, "1.5 GB"],
    [1024 ** 3, "1.0 GB"],
  ])("%d bytes read %s", (bytes, words) => expect(formatUploadSize(bytes)).toBe(words));
});

describe("presignBody", () => {
  it("hashes a file of exactly 64 MiB and leaves out the hash one byte above", async () => {
    const bytes = new Uint8Array(64 * 1024 * 1024).fill(7);
    const hashed = await presignBody(new File([bytes], "edge.bin"));
    expect(hashed).toEqual({
      filename: "edge.bin",
      contentType: "application/octet-stream",
      sizeBytes: bytes.length,
      hash: createHash("sha256").update(bytes).digest("hex"),
    });
    const over = await presignBody(new File([bytes, new Uint8Array(1)], "over.bin", { type: "video/mp4" }));
    expect(over).toEqual({ filename: "over.bin", contentType: "video/mp4", sizeBytes: bytes.length + 1 });
  });
});

describe("runFileUpload", () => {
  const file = () => new File(["hello"], "hello.txt", { type: "text/plain" });

  it("asks for an address, sends the bytes there without the token, and makes the file cell", async () => {
    answers["/api/uploads/presign"] = jsonResponse({ fileUrl: "https://files.test/f1", uploadUrl: "https://store.test/put/1" });
    answers["/api/scenes/scene%2F1/assets"] = jsonResponse({ id: "ast_new" });
    const progress: number[] = [];
    const upload = runFileUpload(file(), target, (fraction) => progress.push(fraction));
    const put = await nextPut();
    expect([put.method, put.url, put.headers]).toEqual(["PUT", "https://store.test/put/1", { "Content-Type": "text/plain" }]);
    put.progress(2, 5);
    put.respond(200);
    expect(await upload).toEqual({ url: "https://files.test/f1", name: "hello.txt", size: 5, assetId: "ast_new" });
    expect(progress).toEqual([0.4, 1]);

    const [presign] = sent("/api/uploads/presign");
    expect(presign.init.headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer tok" });
    expect(bodyOf(presign)).toMatchObject({ filename: "hello.txt", contentType: "text/plain", sizeBytes: 5 });
    expect(bodyOf(sent("/api/scenes/scene%2F1/assets")[0])).toEqual({
      name: "hello.txt",
      description: "",
      externalId: "",
      type: "tovrel/file",
      metadata: { url: "https://files.test/f1", mime_type: "text/plain", filename: "hello.txt", size_bytes: 5 },
    });
    expect(logs()).toEqual([]);
  });

  it("sends nothing when the service already holds the bytes, and makes no cell without a scene", async () => {
    answers["/api/uploads/presign"] = jsonResponse({ fileUrl: "https://files.test/known" });
    const progress: number[] = [];
    const result = await runFileUpload(file(), { baseUrl: BASE, authToken: null }, (f) => progress.push(f));
    expect(result).toEqual({ url: "https://files.test/known", name: "hello.txt", size: 5 });
    expect(progress).toEqual([1]);
    expect(FakeXhr.sent).toEqual([]);
    expect(requests.map((request) => request.url)).toEqual([`${BASE}/api/uploads/presign`]);
    expect(sent("/api/uploads/presign")[0].init.headers).toEqual({ "Content-Type": "application/json" });
  });

  it("keeps the stored file when the cell cannot be made, with one warning in the log", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    answers["/api/uploads/presign"] = jsonResponse({ fileUrl: "https://files.test/f2" });
    answers["/api/scenes/scene%2F1/assets"] = new Response("", { status: 502 });
    expect(await runFileUpload(file(), target)).toEqual({ url: "https://files.test/f2", name: "hello.txt", size: 5 });
    expect(logs()).toEqual([
      expect.objectContaining({
        level: "warn",
        message: "[Upload] asset failed for hello.txt (0 KB): Could not add file to scene (502)",
        context: { view: "upload", sceneId: "scene/1" },
      }),
    ]);
    expect(console.warn).toHaveBeenCalledWith("[upload] file stored but asset creation failed:", expect.any(Error));
  });

  type Failure = [string, () => File, (() => void) | null, string, string];
  const huge = () => {
    const big = new File(["x"], "big.bin");
    Object.defineProperty(big, "size", { value: 1.5 * 1024 ** 3 });
    return big;
  };
  const failures: Failure[] = [
    ["a file over 1 GiB", huge, null, "big.bin is 1.5 GB — over the 1.0 GB limit", "limit"],
    [
      "a refusal with an error field",
      file,
      () => (answers["/api/uploads/presign"] = jsonResponse({ error: "Storage is full" }, { status: 507 })),
      "Storage is full",
      "presign",
    ],
    [
      "a refusal as plain text, cut to 500 characters",
      file,
      () => (answers["/api/uploads/presign"] = new Response("x".repeat(900), { status: 500 })),
      "x".repeat(500),
      "presign",
    ],
    [
      "a refusal without a body",
      file,
      () => (answers["/api/uploads/presign"] = new Response("", { status: 503 })),
      "Could not start upload (503)",
      "presign",
    ],
  ];
  it.each(failures)("reports %s at its stage and passes the error on", async (_, make, script, message, stage) => {
    script?.();
    const made = make();
    await expect(runFileUpload(made, target)).rejects.toThrow(message);
    const [entry] = logs();
    expect(logs()).toHaveLength(1);
    expect(entry).toMatchObject({
      level: "error",
      message: `[Upload] ${stage} failed for ${made.name} (${formatUploadSize(made.size)}): ${message}`,
      error: message,
      context: { view: "upload", sceneId: "scene/1" },
      upload: { stage, name: made.name, sizeBytes: made.size, sentFraction: 0, online: navigator.onLine, userAgent: navigator.userAgent },
    });
    expect(sent("/api/client-logs")[0].init).toMatchObject({ keepalive: true, headers: { Authorization: "Bearer tok" } });
  });

  it.each([
    ["a refused PUT", (put: FakeXhr) => put.respond(403), "Upload failed (403)"],
    ["a network error", (put: FakeXhr) => put.fail(), "Upload failed — network error"],
  ])("reports %s at the put stage with how far it got, never the address", async (_, end, message) => {
    answers["/api/uploads/presign"] = jsonResponse({ fileUrl: "https://files.test/f", uploadUrl: "https://store.test/secret-put" });
    const upload = runFileUpload(file(), target);
    const put = await nextPut();
    put.progress(1, 4);
    end(put);
    await expect(upload).rejects.toThrow(message);
    expect(logs()[0]).toMatchObject({ error: message, upload: { stage: "put", sentFraction: 0.25 } });
    expect(JSON.stringify(logs())).not.toContain("secret-put");
  });
});
