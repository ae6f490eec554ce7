// @vitest-environment node
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { zipFolder } from "../src/uploads/zipFolder.ts";
import { createApp } from "./app.ts";

function setup() {
  const { app, store } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(url.startsWith("http") ? url : `http://127.0.0.1:8787${url}`, init);
  const signIn = async () => ((await (await call("/dev/login", { method: "POST" })).json()) as { token: string }).token;
  const post = async (token: string, url: string, body: unknown) =>
    call(url, { method: "POST", headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" }, body: JSON.stringify(body) });
  return { call, signIn, post, store };
}

const hex = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

// Archives that a hostile or broken client could send, written by Python's own ZIP writer.
function pythonZip(script: string): Uint8Array<ArrayBuffer> {
  return new Uint8Array(
    execFileSync("python3", ["-c", `import io,sys,zipfile\nb=io.BytesIO()\nz=zipfile.ZipFile(b,"w")\n${script}\nz.close()\nsys.stdout.buffer.write(b.getvalue())`]),
  );
}

describe("file uploads", () => {
  it("presigns a one-time address that takes exactly the announced bytes, without a session", async () => {
    const { call, signIn, post } = setup();
    const token = await signIn();
    const bytes = new TextEncoder().encode("hello world");
    const presign = (await (await post(token, "/api/uploads/presign", { filename: "a b.txt", contentType: "text/plain", sizeBytes: 11, hash: hex(bytes) })).json()) as {
      fileUrl: string;
      uploadUrl: string;
    };
    expect(presign.fileUrl).toMatch(/\/files\/[0-9a-f]{32}\/a%20b\.txt$/);

    expect((await call(presign.uploadUrl, { method: "PUT", body: bytes })).status).toBe(200);
    expect((await call(presign.uploadUrl, { method: "PUT", body: bytes })).status).toBe(404);
    const stored = await call(presign.fileUrl);
    expect([stored.status, await stored.text(), stored.headers.get("content-security-policy")]).toEqual([200, "hello world", "sandbox"]);

    // The same bytes again need no transfer at all.
    const again = (await (await post(token, "/api/uploads/presign", { filename: "copy.txt", sizeBytes: 11, hash: hex(bytes) })).json()) as {
      fileUrl: string;
    };
    expect(Object.keys(again)).toEqual(["fileUrl"]);
    expect(await (await call(again.fileUrl)).text()).toBe("hello world");

    // The test controls show what was stored by its first bytes, never all of it.
    const { files } = (await (await call("/__test/uploads")).json()) as { files: unknown[] };
    const head = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    expect(files).toEqual([
      { name: "a b.txt", type: "text/plain", size: 11, firstBytes: head },
      { name: "copy.txt", type: "application/octet-stream", size: 11, firstBytes: head },
    ]);
  });

  it.each([
    ["a shorter body", { sizeBytes: 12 }, "hello world", "expected 12 bytes, got 11"],
    ["other bytes than the hash says", { sizeBytes: 11, hash: "0".repeat(64) }, "hello world", "the bytes do not match the announced SHA-256"],
  ])("refuses %s", async (_, fields, body, error) => {
    const { call, signIn, post } = setup();
    const token = await signIn();
    const { uploadUrl } = (await (await post(token, "/api/uploads/presign", { filename: "a.txt", ...fields })).json()) as { uploadUrl: string };
    const answer = await call(uploadUrl, { method: "PUT", body });
    expect([answer.status, await answer.json()]).toEqual([400, { error }]);
  });
});

describe("folder uploads", () => {
  async function sendArchive(archive: Uint8Array<ArrayBuffer>) {
    const { call, signIn, post, store } = setup();
    const token = await signIn();
    const incoming = (await (await post(token, "/api/scenes/scn_launch/folders/incoming", { size: archive.length })).json()) as {
      upload_url: string;
      incoming: string;
    };
    expect((await call(incoming.upload_url, { method: "PUT", body: archive })).status).toBe(200);
    const answer = await post(token, "/api/scenes/scn_launch/folders", { name: "proj", incoming: incoming.incoming, private: true });
    return { answer, store, token };
  }

  it("unpacks a folder archive of the client's writer into a private folder cell", async () => {
    const archive = await zipFolder([
      { path: "folder/readme.md", file: new File(["# hi ".repeat(40)], "readme.md") },
      { path: "folder/src/ä.ts", file: new File(["x"], "ä.ts") },
    ]);
    const { answer, store } = await sendArchive(new Uint8Array(await archive.arrayBuffer()));
    const body = (await answer.json()) as Record<string, unknown>;
    expect(body).toMatchObject({ name: "proj", bytes: archive.size, count: 2, created: true, skipped: [] });
    const cell = store().cell("usr_dev", "scn_launch", body.asset_id as string);
    expect([cell.type, cell.layer_slug]).toEqual(["tovrel/folder", "private-usr_dev"]);
  });

  it.each([
    ["a name outside folder/", 'z.writestr("other/a.txt", "x")'],
    ["a name that climbs out", 'z.writestr("folder/../a.txt", "x")'],
    ["an absolute name", 'z.writestr("/etc/a.txt", "x")'],
    ["a backslash name", 'z.writestr("folder\\\\a.txt", "x")'],
  ])("refuses %s with 400", async (_, script) => {
    const { answer } = await sendArchive(pythonZip(script));
    expect(answer.status).toBe(400);
    expect(((await answer.json()) as { error: string }).error).toMatch(/outside folder\//);
  });

  it("refuses an archive whose data does not match its CRC", async () => {
    const archive = pythonZip('z.writestr("folder/a.txt", "hello hello")');
    const at = Buffer.from(archive).indexOf("hello hello");
    archive[at] ^= 1;
    const { answer } = await sendArchive(archive);
    expect([answer.status, await answer.json()]).toEqual([400, { error: "the archive is damaged: folder/a.txt fails its CRC check" }]);
  });
});
