// File storage as the client's uploads meet it: presigned one-time PUT addresses (no session
// token: the address itself is the grant), stored files by address, folder archives that are
// checked and unpacked into a folder cell, and the client log that uploads report trouble to.
import { createHash, randomBytes } from "node:crypto";
import type { Env as HonoEnv, Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, NotFound, type Store } from "./store.ts";
import { readFolderArchive } from "./zipReader.ts";

const MAX_FILE_BYTES = 1024 ** 3;
const MAX_LOGS = 500;

interface StoredFile {
  name: string;
  type: string;
  bytes: Buffer;
  hash: string;
}

type Ticket =
  | { kind: "file"; fileId: string; name: string; type: string; size: number; hash: string | null }
  | { kind: "folder"; incoming: string; size: number; userId: string; sceneId: string };

/** What the service saw of one PUT: its headers and size, never its bytes or its address. */
export interface PutRecord {
  authorization: string | null;
  contentType: string | null;
  bytes: number;
  status: number;
}

const token = () => randomBytes(16).toString("hex");
const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class UploadArea {
  files = new Map<string, StoredFile>();
  tickets = new Map<string, Ticket>();
  archives = new Map<string, { bytes: Buffer; userId: string; sceneId: string; unpacked: boolean }>();
  puts: PutRecord[] = [];
  clientLogs: Json[] = [];
  /** Test control: how fast a PUT body is read, or null for as fast as it comes. */
  bytesPerSecond: number | null = null;

  reset(): void {
    this.files.clear();
    this.tickets.clear();
    this.archives.clear();
    this.puts = [];
    this.clientLogs = [];
    this.bytesPerSecond = null;
  }

  fileUrl(origin: string, id: string): string {
    return `${origin}/files/${id}/${encodeURIComponent(this.files.get(id)?.name ?? "file")}`;
  }

  presign(origin: string, body: Json): { fileUrl: string; uploadUrl?: string } {
    const { filename, contentType, sizeBytes, hash } = body;
    if (typeof filename !== "string" || !filename.trim()) throw new BadRequest("filename is required");
    if (typeof sizeBytes !== "number" || !Number.isInteger(sizeBytes) || sizeBytes < 0 || sizeBytes > MAX_FILE_BYTES)
      throw new BadRequest("sizeBytes must be a whole number of bytes up to 1 GiB");
    if (hash !== undefined && (typeof hash !== "string" || !/^[0-9a-f]{64}$/.test(hash)))
      throw new BadRequest("hash must be a lower-case SHA-256");
    const type = typeof contentType === "string" && contentType ? contentType : "application/octet-stream";
    const fileId = token();
    if (typeof hash === "string") {
      const known = [...this.files.values()].find((file) => file.hash === hash && file.bytes.length === sizeBytes);
      if (known) {
        this.files.set(fileId, { ...known, name: filename, type });
        return { fileUrl: this.fileUrl(origin, fileId) };
      }
    }
    const ticket = token();
    this.tickets.set(ticket, { kind: "file", fileId, name: filename, type, size: sizeBytes, hash: typeof hash === "string" ? hash : null });
    const fileUrl = `${origin}/files/${fileId}/${encodeURIComponent(filename)}`;
    return { fileUrl, uploadUrl: `${origin}/uploads/put/${ticket}` };
  }

  incoming(origin: string, userId: string, sceneId: string, body: Json): { upload_url: string; incoming: string } {
    const size = body.size;
    if (typeof size !== "number" || !Number.isInteger(size) || size < 22 || size > MAX_FILE_BYTES)
      throw new BadRequest("size must be the archive's size in bytes, up to 1 GiB");
    const incoming = `inc_${token()}`;
    const ticket = token();
    this.tickets.set(ticket, { kind: "folder", incoming, size, userId, sceneId });
    return { upload_url: `${origin}/uploads/put/${ticket}`, incoming };
  }

  /** Reads a PUT body at the test's speed limit, so a flow can cancel halfway. */
  private async readBody(body: ReadableStream<Uint8Array> | null): Promise<Buffer> {
    if (!body) return Buffer.alloc(0);
    const reader = body.getReader();
    const chunks: Buffer[] = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(Buffer.from(value));
      if (this.bytesPerSecond) await sleep((value.length / this.bytesPerSecond) * 1000);
    }
    return Buffer.concat(chunks);
  }

  async put(ticketId: string, request: Request): Promise<{ status: 200 | 400 | 404; error?: string }> {
    const record: PutRecord = {
      authorization: request.headers.get("authorization"),
      contentType: request.headers.get("content-type"),
      bytes: 0,
      status: 404,
    };
    this.puts.push(record);
    const ticket = this.tickets.get(ticketId);
    // One use only: whatever happens next, this address is spent.
    this.tickets.delete(ticketId);
    if (!ticket) return { status: 404, error: "this upload address is unknown or already used" };
    let bytes: Buffer;
    try {
      bytes = await this.readBody(request.body);
    } catch {
      record.status = 400;
      return { status: 400, error: "the upload was cut off" };
    }
    record.bytes = bytes.length;
    record.status = 400;
    if (bytes.length !== ticket.size) return { status: 400, error: `expected ${ticket.size} bytes, got ${bytes.length}` };
    const hash = sha256(bytes);
    if (ticket.kind === "file") {
      if (ticket.hash && ticket.hash !== hash) return { status: 400, error: "the bytes do not match the announced SHA-256" };
      this.files.set(ticket.fileId, { name: ticket.name, type: ticket.type, bytes, hash });
    } else {
      this.archives.set(ticket.incoming, { bytes, userId: ticket.userId, sceneId: ticket.sceneId, unpacked: false });
    }
    record.status = 200;
    return { status: 200 };
  }

  unpack(origin: string, store: Store, userId: string, sceneId: string, body: Json): Json {
    const { name, incoming } = body;
    if (typeof name !== "string" || !name.trim()) throw new BadRequest("name is required");
    if (typeof incoming !== "string") throw new BadRequest("incoming is required");
    const archive = this.archives.get(incoming);
    if (!archive || archive.unpacked || archive.userId !== userId || archive.sceneId !== sceneId)
      throw new NotFound("no such incoming folder");
    const items = readFolderArchive(archive.bytes);
    // Kept for the test controls to read back, but never unpacked twice.
    archive.unpacked = true;
    const fileId = token();
    this.files.set(fileId, { name: `${name}.zip`, type: "application/zip", bytes: archive.bytes, hash: sha256(archive.bytes) });
    const url = this.fileUrl(origin, fileId);
    const cell = store.createCell(userId, sceneId, {
      type: "tovrel/folder",
      name,
      metadata: { url, files: items.map((item) => ({ path: item.path, size: item.data.length })) },
    });
    if (body.private === true) store.setLayer(userId, sceneId, cell.id, "mine");
    return { url, name, bytes: archive.bytes.length, count: items.length, asset_id: cell.id, created: true, skipped: [] };
  }

  log(body: Json): void {
    const logs = body.logs;
    if (!Array.isArray(logs) || !logs.every((entry) => entry && typeof entry === "object" && !Array.isArray(entry)))
      throw new BadRequest("logs must be a list of objects");
    this.clientLogs.push(...(logs as Json[]));
    if (this.clientLogs.length > MAX_LOGS) this.clientLogs.splice(0, this.clientLogs.length - MAX_LOGS);
  }
}

type Env = { Variables: { userId: string } };

// Mounted after the signed-in guard of /api/*; the PUT and file addresses sit outside it.
export function mountUploads<E extends HonoEnv & Env>(app: Hono<E>, area: UploadArea, store: () => Store): void {
  const origin = (url: string) => new URL(url).origin;
  app.post("/api/uploads/presign", async (c) => c.json(area.presign(origin(c.req.url), await jsonBody(c))));
  app.post("/api/client-logs", async (c) => {
    area.log(await jsonBody(c));
    return c.json({ ok: true });
  });
  app.post("/api/scenes/:id/folders/incoming", async (c) => {
    store().checkVisible(c.get("userId"), c.req.param("id"));
    return c.json(area.incoming(origin(c.req.url), c.get("userId"), c.req.param("id"), await jsonBody(c)));
  });
  app.post("/api/scenes/:id/folders", async (c) =>
    c.json(area.unpack(origin(c.req.url), store(), c.get("userId"), c.req.param("id"), await jsonBody(c))),
  );
  // The address is the grant: no session token is asked for, or looked at.
  app.put("/uploads/put/:ticket", async (c) => {
    const { status, error } = await area.put(c.req.param("ticket"), c.req.raw);
    return status === 200 ? c.json({ ok: true }) : c.json({ error }, status);
  });
  app.get("/files/:id/:name", (c) => {
    const file = area.files.get(c.req.param("id"));
    if (!file) return c.json({ error: "not found" }, 404);
    // Stored bytes are the users', served on the client's own origin: never as a page that runs.
    return c.body(new Uint8Array(file.bytes), 200, {
      "Content-Type": file.type,
      "Content-Disposition": "attachment",
      "Content-Security-Policy": "sandbox",
      "X-Content-Type-Options": "nosniff",
    });
  });
}
