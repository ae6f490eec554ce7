// The meeting socket: a device joins a live meeting cell and streams its microphone as 16 kHz
// signed 16-bit mono; the service answers with text frames and the agent's voice. Each
// connection keeps a report of what arrived, which the test controls read and steer.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocket, WebSocketServer, type RawData } from "ws";
import type { Sessions } from "./sessions.ts";
import { BadRequest, NotFound, type Store } from "./store.ts";
import type { Json } from "./records.ts";

const SOURCE_PATH = /^\/api\/meetings\/([^/]+)\/source$/;
const MEETING_RATE = 16_000;
const REPORT_FRAME_SIZES = 2_000;

export interface MeetingReport {
  id: number;
  cellId: string;
  // The query as sent, without the token; `token` says only whether one came.
  query: Record<string, string>;
  token: boolean;
  origin: string | null;
  openedAt: number;
  admittedAt: number | null;
  closedAt: number | null;
  closeCode: number | null;
  closeReason: string | null;
  binaryFrames: number;
  // The first frames' sizes in bytes, in order.
  frameSizes: number[];
  samples: number;
  firstFrameAt: number | null;
  lastFrameAt: number | null;
  samplesPerSecond: number | null;
  // The longest wait between two binary frames' arrivals.
  maxGapMs: number;
  zeroFrames: number;
  lastFrameZero: boolean | null;
  // Over the last second of sound received.
  rms: number | null;
  zeroCrossingHz: number | null;
  textFrames: string[];
}

interface Connection {
  report: MeetingReport;
  socket: WebSocket;
  // The last second of samples, as a ring.
  recent: Int16Array;
  recentAt: number;
  recentFilled: number;
  waitingAdmission: boolean;
}

export interface Tone {
  hz: number;
  ms: number;
  rate: number;
}

// A sine tone as signed 16-bit little-endian samples.
export function toneBytes({ hz, ms, rate }: Tone): Buffer {
  const count = Math.round((rate * ms) / 1000);
  const bytes = Buffer.alloc(count * 2);
  for (let i = 0; i < count; i++) bytes.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * 12_000), i * 2);
  return bytes;
}

// Root mean square (0..1) and frequency by zero crossings of a stretch of samples.
export function measure(samples: Int16Array, rate: number): { rms: number; hz: number } {
  if (samples.length === 0) return { rms: 0, hz: 0 };
  let sum = 0;
  let crossings = 0;
  for (let i = 0; i < samples.length; i++) {
    sum += (samples[i] / 32_768) ** 2;
    if (i > 0 && samples[i - 1] < 0 !== samples[i] < 0) crossings++;
  }
  return { rms: Math.sqrt(sum / samples.length), hz: crossings / 2 / (samples.length / rate) };
}

function lastSecond({ recent, recentAt, recentFilled }: Connection): Int16Array {
  const ordered = new Int16Array(recentFilled);
  const start = (recentAt - recentFilled + recent.length) % recent.length;
  for (let i = 0; i < recentFilled; i++) ordered[i] = recent[(start + i) % recent.length];
  return ordered;
}

function isLiveMeeting(cell: { type: string; fields: unknown }): boolean {
  let fields = cell.fields;
  if (typeof fields === "string") {
    try {
      fields = JSON.parse(fields);
    } catch {
      return false;
    }
  }
  return cell.type === "meeting/session" && typeof fields === "object" && fields !== null && (fields as Json).status === "live";
}

export class MeetingArea {
  private readonly server = new WebSocketServer({ noServer: true });
  private connections: Connection[] = [];
  private nextId = 1;
  admit = true;
  private dropNext = 0;

  constructor(
    private readonly store: () => Store,
    private readonly sessions: Sessions,
    private readonly allowedOrigins: string[],
  ) {}

  // Node's upgrade event for every path; answers only the meeting socket's.
  upgrade = (request: IncomingMessage, socket: Duplex, head: Buffer): void => {
    const url = new URL(request.url ?? "/", "http://localhost");
    const match = SOURCE_PATH.exec(url.pathname);
    if (!match) {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");
      return;
    }
    this.server.handleUpgrade(request, socket, head, (ws) => this.accept(ws, request, url, decodeURIComponent(match[1])));
  };

  private accept(ws: WebSocket, request: IncomingMessage, url: URL, cellId: string): void {
    const query = Object.fromEntries([...url.searchParams].filter(([key]) => key !== "token"));
    const origin = request.headers.origin ?? null;
    const report: MeetingReport = {
      id: this.nextId++,
      cellId,
      query,
      token: url.searchParams.has("token") && url.searchParams.get("token") !== "",
      origin,
      openedAt: Date.now(),
      admittedAt: null,
      closedAt: null,
      closeCode: null,
      closeReason: null,
      binaryFrames: 0,
      frameSizes: [],
      samples: 0,
      firstFrameAt: null,
      lastFrameAt: null,
      samplesPerSecond: null,
      maxGapMs: 0,
      zeroFrames: 0,
      lastFrameZero: null,
      rms: null,
      zeroCrossingHz: null,
      textFrames: [],
    };
    const connection: Connection = { report, socket: ws, recent: new Int16Array(MEETING_RATE), recentAt: 0, recentFilled: 0, waitingAdmission: false };
    this.connections.push(connection);
    ws.on("message", (data, isBinary) => this.received(connection, data, isBinary));
    ws.on("close", (code, reason) => {
      report.closedAt = Date.now();
      report.closeCode = code;
      report.closeReason = reason.toString();
    });

    if (this.dropNext > 0) {
      this.dropNext--;
      ws.terminate();
      return;
    }
    const userId = this.sessions.userFor(url.searchParams.get("token"));
    if (!userId || !this.originAllowed(origin, request.headers.host)) {
      ws.close(1008, "This device may not join the meeting.");
      return;
    }
    const cell = this.store().findCell(userId, cellId);
    if (!cell || !isLiveMeeting(cell)) {
      ws.send(JSON.stringify({ t: "error", message: "This meeting is not live." }));
      ws.close(1000, "not live");
      return;
    }
    if (this.admit) this.admitNow(connection);
    else connection.waitingAdmission = true;
  }

  private originAllowed(origin: string | null, host: string | undefined): boolean {
    if (!origin) return false;
    return this.allowedOrigins.includes(origin) || (!!host && origin === `http://${host}`);
  }

  private admitNow(connection: Connection): void {
    connection.waitingAdmission = false;
    connection.report.admittedAt = Date.now();
    connection.socket.send(JSON.stringify({ t: "ok" }));
  }

  private received(connection: Connection, data: RawData, isBinary: boolean): void {
    const report = connection.report;
    const bytes = Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as ArrayBuffer);
    if (!isBinary) {
      report.textFrames.push(bytes.toString("utf8"));
      return;
    }
    const now = Date.now();
    report.binaryFrames++;
    if (report.frameSizes.length < REPORT_FRAME_SIZES) report.frameSizes.push(bytes.length);
    const count = bytes.length >> 1;
    let zero = true;
    for (let i = 0; i < count; i++) {
      const sample = bytes.readInt16LE(i * 2);
      if (sample !== 0) zero = false;
      connection.recent[connection.recentAt] = sample;
      connection.recentAt = (connection.recentAt + 1) % connection.recent.length;
    }
    connection.recentFilled = Math.min(connection.recent.length, connection.recentFilled + count);
    if (zero) report.zeroFrames++;
    report.lastFrameZero = zero;
    report.firstFrameAt ??= now;
    // Samples per second between the first frame's arrival and this one's.
    if (report.binaryFrames > 1 && now > report.firstFrameAt) report.samplesPerSecond = (report.samples * 1000) / (now - report.firstFrameAt);
    report.samples += count;
    if (report.lastFrameAt !== null) report.maxGapMs = Math.max(report.maxGapMs, now - report.lastFrameAt);
    report.lastFrameAt = now;
    const last = measure(lastSecond(connection), MEETING_RATE);
    report.rms = last.rms;
    report.zeroCrossingHz = last.hz;
  }

  reports(): MeetingReport[] {
    return this.connections.map((connection) => connection.report);
  }

  setAdmit(on: unknown): { admit: boolean } {
    if (typeof on !== "boolean") throw new BadRequest("on must be true or false");
    this.admit = on;
    if (on) for (const connection of this.connections) if (connection.waitingAdmission && connection.socket.readyState === WebSocket.OPEN) this.admitNow(connection);
    return { admit: on };
  }

  // One control for the newest open connection (or `id`): send `text` (a string or an object
  // sent as JSON), a `tone`, `close` with a code and reason, or `drop` the link; or `dropNext`
  // the next n connections as soon as they open.
  control(body: Json): { ok: true; id?: number } {
    if (body.dropNext !== undefined) {
      if (typeof body.dropNext !== "number" || !Number.isInteger(body.dropNext) || body.dropNext < 0)
        throw new BadRequest("dropNext must be a whole number");
      this.dropNext = body.dropNext;
      return { ok: true };
    }
    const open = this.connections.filter((c) => c.socket.readyState === WebSocket.OPEN);
    const target = body.id === undefined ? open.at(-1) : open.find((c) => c.report.id === body.id);
    if (!target) throw new NotFound("no open meeting connection");
    if (body.text !== undefined) {
      target.socket.send(typeof body.text === "string" ? body.text : JSON.stringify(body.text));
    } else if (body.tone !== undefined) {
      const tone: Record<string, unknown> = typeof body.tone === "object" && body.tone !== null ? (body.tone as Json) : {};
      const [hz, ms, rate] = [tone.hz ?? 440, tone.ms ?? 1000, tone.rate ?? 24_000];
      if (typeof hz !== "number" || typeof ms !== "number" || typeof rate !== "number" || !(hz > 0 && ms > 0 && rate > 0) || ms > 600_000 || rate > 768_000)
        throw new BadRequest("tone takes positive hz, ms (at most 600000) and rate (at most 768000)");
      target.socket.send(toneBytes({ hz, ms, rate }), { binary: true });
    } else if (body.close !== undefined) {
      const close = (body.close ?? {}) as { code?: unknown; reason?: unknown };
      const code = typeof close.code === "number" ? close.code : 1000;
      target.socket.close(code, typeof close.reason === "string" ? close.reason : "");
    } else if (body.drop === true) {
      target.socket.terminate();
    } else {
      throw new BadRequest("say text, tone, close, drop or dropNext");
    }
    return { ok: true, id: target.report.id };
  }

  reset(): void {
    for (const connection of this.connections) connection.socket.terminate();
    this.connections = [];
    this.nextId = 1;
    this.admit = true;
    this.dropNext = 0;
  }
}
