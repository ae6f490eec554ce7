// @vitest-environment node
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { getRequestListener } from "@hono/node-server";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { createApp } from "./app.ts";
import { measure, toneBytes } from "./meetings.ts";

let server: Server;
let base: string;
let call: (path: string, init?: RequestInit) => Promise<Response>;

beforeEach(async () => {
  const { app, meetings } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const listener = getRequestListener(app.fetch);
  server = createServer((request, response) => void listener(request, response));
  server.on("upgrade", meetings.upgrade);
  await new Promise<void>((resolve) => {
    server.listen(0, "127.0.0.1", resolve);
  });
  base = `127.0.0.1:${(server.address() as AddressInfo).port}`;
  call = (path, init) => fetch(`http://${base}${path}`, init);
});

afterEach(async () => {
  await call("/__test/reset", { method: "POST" });
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

async function token(): Promise<string> {
  return ((await (await call("/__test/token", { method: "POST", body: "{}" })).json()) as { token: string }).token;
}

interface Opened {
  socket: WebSocket;
  texts: string[];
  binary: Buffer[];
  closed: Promise<{ code: number; reason: string }>;
}

function open(cellId: string, query: string, origin: string | null = `http://${base}`): Opened {
  const socket = new WebSocket(`ws://${base}/api/meetings/${encodeURIComponent(cellId)}/source?${query}`, {
    headers: origin ? { Origin: origin } : {},
  });
  const texts: string[] = [];
  const binary: Buffer[] = [];
  socket.on("message", (data: Buffer, isBinary) => (isBinary ? binary.push(data) : texts.push(data.toString("utf8"))));
  const closed = new Promise<{ code: number; reason: string }>((resolve) =>
    socket.on("close", (code, reason) => resolve({ code, reason: reason.toString() })),
  );
  return { socket, texts, binary, closed };
}

const until = async (check: () => boolean) => {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
  expect(check()).toBe(true);
};

const reports = async () => (await (await call("/__test/meetings")).json()) as Record<string, unknown>[];

describe("meeting socket admission", () => {
  it.each([
    ["unknown token", "ast_studio_call", "token=dev_nobody", "self", { code: 1008 }, []],
    ["no token", "ast_studio_call", "kind=mic", "self", { code: 1008 }, []],
    ["foreign origin", "ast_studio_call", "TOKEN", "https://evil.example", { code: 1008 }, []],
    ["no origin", "ast_studio_call", "TOKEN", null, { code: 1008 }, []],
    ["meeting that ended", "ast_studio_review", "TOKEN", "self", { code: 1000 }, ["error"]],
    ["cell that is no meeting", "ast_sketch_ideas", "TOKEN", "self", { code: 1000 }, ["error"]],
    ["unknown cell", "ast_none", "TOKEN", "self", { code: 1000 }, ["error"]],
  ])("%s is turned away", async (_name, cellId, query, origin, close, frames) => {
    const q = query === "TOKEN" ? `kind=mic&token=${await token()}` : query;
    const opened = open(cellId, q, origin === "self" ? `http://${base}` : origin);
    expect(await opened.closed).toMatchObject(close);
    expect(opened.texts.map((t) => (JSON.parse(t) as { t: string }).t)).toEqual(frames);
  });

  it("admits a live meeting, withholding ok while admission is off; the report never holds the token", async () => {
    const secret = await token();
    await call("/__test/meetings/admit", { method: "POST", body: JSON.stringify({ on: false }) });
    const opened = open("ast_studio_call", `kind=mic&device=Chrome+on+Linux&token=${secret}`);
    await until(() => opened.socket.readyState === WebSocket.OPEN);
    await new Promise((r) => setTimeout(r, 100));
    expect(opened.texts).toEqual([]);
    await call("/__test/meetings/admit", { method: "POST", body: JSON.stringify({ on: true }) });
    await until(() => opened.texts.length === 1);
    expect(JSON.parse(opened.texts[0])).toEqual({ t: "ok" });
    const [report] = await reports();
    expect(report).toMatchObject({ cellId: "ast_studio_call", query: { kind: "mic", device: "Chrome on Linux" }, token: true });
    expect(JSON.stringify(report)).not.toContain(secret);
  });
});

describe("meeting reports and controls", () => {
  it("measures what arrives: sizes, zero frames, level, pitch and text frames", async () => {
    const opened = open("ast_studio_call", `kind=mic&token=${await token()}`);
    await until(() => opened.texts.length === 1);
    const tone = toneBytes({ hz: 440, ms: 1000, rate: 16_000 });
    for (let at = 0; at < tone.length; at += 3200) opened.socket.send(tone.subarray(at, at + 3200));
    opened.socket.send(Buffer.alloc(3200));
    opened.socket.send("hello");
    await until(() => opened.socket.bufferedAmount === 0);
    await new Promise((r) => setTimeout(r, 100));
    const [report] = await reports();
    expect(report).toMatchObject({ binaryFrames: 11, zeroFrames: 1, lastFrameZero: true, samples: 17_600, textFrames: ["hello"] });
    expect(new Set(report.frameSizes as number[])).toEqual(new Set([3200]));
    // The last second holds 0.9 s of tone and 0.1 s of silence.
    expect(report.zeroCrossingHz as number).toBeGreaterThan(440 * 0.9 - 5);
    expect(report.zeroCrossingHz as number).toBeLessThan(440 * 0.9 + 5);
    expect(report.rms as number).toBeGreaterThan(0.2);
  });

  it("sends text and tones, closes with a code, drops the link, and drops the next connections", async () => {
    const secret = await token();
    const first = open("ast_studio_call", `kind=mic&token=${secret}`);
    await until(() => first.texts.length === 1);
    await call("/__test/meetings", { method: "POST", body: JSON.stringify({ text: { t: "speak", rate: 16000 } }) });
    await call("/__test/meetings", { method: "POST", body: JSON.stringify({ tone: { hz: 300, ms: 500, rate: 16000 } }) });
    await until(() => first.binary.length === 1);
    expect(JSON.parse(first.texts[1])).toEqual({ t: "speak", rate: 16000 });
    expect(first.binary[0].length).toBe(16_000);
    await call("/__test/meetings", { method: "POST", body: JSON.stringify({ close: { code: 4001, reason: "bye" } }) });
    expect(await first.closed).toEqual({ code: 4001, reason: "bye" });

    const second = open("ast_studio_call", `kind=mic&token=${secret}`);
    await until(() => second.texts.length === 1);
    await call("/__test/meetings", { method: "POST", body: JSON.stringify({ drop: true }) });
    expect((await second.closed).code).toBe(1006);

    await call("/__test/meetings", { method: "POST", body: JSON.stringify({ dropNext: 2 }) });
    for (const _ of [1, 2]) expect((await open("ast_studio_call", `kind=mic&token=${secret}`).closed).code).toBe(1006);
    const fourth = open("ast_studio_call", `kind=mic&token=${secret}`);
    await until(() => fourth.texts.length === 1);
    fourth.socket.close();
  });

  it("refuses controls it cannot carry out", async () => {
    expect((await call("/__test/meetings", { method: "POST", body: JSON.stringify({ text: "x" }) })).status).toBe(404);
    const opened = open("ast_studio_call", `kind=mic&token=${await token()}`);
    await until(() => opened.texts.length === 1);
    for (const body of [{}, { tone: { hz: -1 } }, { dropNext: 1.5 }])
      expect((await call("/__test/meetings", { method: "POST", body: JSON.stringify(body) })).status).toBe(400);
  });
});

describe("measure", () => {
  it.each([
    [440, 16_000],
    [1000, 16_000],
    [440, 48_000],
  ])("finds %i Hz at %i samples a second", (hz, rate) => {
    const bytes = toneBytes({ hz, ms: 1000, rate });
    const samples = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
    expect(Math.abs(measure(samples, rate).hz - hz)).toBeLessThanOrEqual(1);
  });
});
