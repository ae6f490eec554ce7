// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../lib/testSupport";
import type { MeetingAudio } from "./meetingAudio";
import { MeetingConnection, type MeetingDevices, type MeetingSocket, type MeetingState } from "./meetingConnection";

class FakeSocket implements MeetingSocket {
  binaryType: BinaryType = "blob";
  readyState = 0;
  sent: ArrayBuffer[] = [];
  closedWith: [number | undefined, string | undefined] | null = null;
  onmessage: MeetingSocket["onmessage"] = null;
  onclose: MeetingSocket["onclose"] = null;

  constructor(readonly address: string) {}
  send(data: ArrayBuffer) {
    this.sent.push(data);
  }
  close(code?: number, reason?: string) {
    this.closedWith = [code, reason];
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
  }
  text(frame: unknown) {
    this.onmessage?.({ data: typeof frame === "string" ? frame : JSON.stringify(frame) } as MessageEvent);
  }
  binary(samples: number[] | Uint8Array) {
    const bytes = samples instanceof Uint8Array ? samples : new Uint8Array(new Int16Array(samples).buffer);
    this.onmessage?.({ data: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) } as MessageEvent);
  }
  drop(code: number, reason = "") {
    this.readyState = 3;
    this.onclose?.({ code, reason } as CloseEvent);
  }
}

interface Piece {
  samples: Float32Array;
  rate: number;
  at: number;
  end: () => void;
  stopped: boolean;
}

interface SetupOptions {
  microphones?: Promise<MediaStream>[];
  audio?: Promise<MeetingAudio>;
  socketThrows?: boolean;
}

function setup(options: SetupOptions = {}) {
  const sockets: FakeSocket[] = [];
  const microphone = { stopped: 0, getTracks: () => [{ stop: () => microphone.stopped++ }] };
  const pieces: Piece[] = [];
  const audio = {
    currentTime: 0,
    muted: [] as boolean[],
    closed: 0,
    setMuted: (muted: boolean) => audio.muted.push(muted),
    play(samples: Float32Array, rate: number, at: number, onEnded: () => void) {
      const piece: Piece = { samples, rate, at, end: onEnded, stopped: false };
      pieces.push(piece);
      return {
        stop: () => {
          piece.stopped = true;
          onEnded();
        },
      };
    },
    close: () => audio.closed++,
  };
  let onBlock: (block: ArrayBuffer) => void = () => {};
  const devices: MeetingDevices = {
    openMicrophone: () => options.microphones?.shift() ?? Promise.resolve(microphone as unknown as MediaStream),
    openAudio: (_stream, blocks) => {
      onBlock = blocks;
      return options.audio ?? Promise.resolve(audio);
    },
    openSocket: (address) => {
      if (options.socketThrows) throw new SyntaxError(`Failed to construct 'WebSocket': The URL '${address}' is invalid.`);
      const socket = new FakeSocket(address);
      sockets.push(socket);
      return socket;
    },
    address: (cellId) => `wss://service.example/api/meetings/${cellId}/source?kind=mic&token=secret-token`,
  };
  const states: MeetingState[] = [];
  const connection = new MeetingConnection("m1", (state) => states.push(state), devices);
  const last = () => states[states.length - 1];
  const socket = () => sockets[sockets.length - 1];
  return { connection, sockets, socket, microphone, audio, pieces, states, last, block: (b: ArrayBuffer) => onBlock(b) };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function joined(t: ReturnType<typeof setup>) {
  await t.connection.join();
  t.socket().open();
  t.socket().text({ t: "ok" });
}

describe("MeetingConnection reconnection", () => {
  it("waits 500, 1,000, 2,000, 4,000, 8,000 and 15,000 ms three times, then gives up at the ninth drop", async () => {
    const t = setup();
    await joined(t);
    const waits: number[] = [];
    for (let drop = 0; drop < 8; drop++) {
      const count = t.sockets.length;
      t.socket().drop(1006);
      expect(t.last().status).toBe("connecting");
      let waited = 0;
      while (t.sockets.length === count) {
        await vi.advanceTimersByTimeAsync(100);
        waited += 100;
      }
      waits.push(waited);
      t.socket().open();
    }
    expect(waits).toEqual([500, 1_000, 2_000, 4_000, 8_000, 15_000, 15_000, 15_000]);
    t.socket().drop(1006);
    expect(t.last()).toMatchObject({ status: "error", error: "The connection to the meeting dropped." });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.length).toBe(9);
  });

  it("starts the ladder again after each ok", async () => {
    const t = setup();
    await joined(t);
    for (let round = 0; round < 3; round++) {
      t.socket().drop(1006);
      await vi.advanceTimersByTimeAsync(499);
      expect(t.sockets.length).toBe(round + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(t.sockets.length).toBe(round + 2);
      t.socket().open();
      t.socket().text({ t: "ok" });
      expect(t.last().status).toBe("joined");
    }
  });

  it.each([
    [1000, "", "The meeting ended."],
    [1008, "Not allowed in here.", "Not allowed in here."],
    [1008, "", "The meeting refused this device."],
    [1002, "", "The meeting refused this device."],
    [1003, "", "The meeting refused this device."],
    [1007, "", "The meeting refused this device."],
    [1009, "too big", "too big"],
    [1010, "", "The meeting refused this device."],
    [1015, "", "The meeting refused this device."],
  ])("a close with %i (reason %j) is final: %s", async (code, reason, text) => {
    const t = setup();
    await joined(t);
    t.socket().drop(code, reason);
    expect(t.last()).toMatchObject({ status: "error", error: text });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.length).toBe(1);
    expect(t.microphone.stopped).toBe(1);
    expect(t.audio.closed).toBe(1);
  });

  it.each([1001, 1006, 1011, 1012, 4000])("a close with %i reconnects", async (code) => {
    const t = setup();
    await joined(t);
    t.socket().drop(code);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.sockets.length).toBe(2);
  });

  it("ignores the close of its own socket after leaving, and of a socket it replaced", async () => {
    const t = setup();
    await joined(t);
    const first = t.socket();
    first.drop(1006);
    await vi.advanceTimersByTimeAsync(500);
    first.drop(1000);
    expect(t.last().status).toBe("connecting");
    t.connection.leave();
    expect(t.socket().closedWith).toEqual([1000, "left"]);
    t.socket().drop(1000);
    expect(t.last()).toMatchObject({ status: "left", agentSpeaking: false });
    expect(t.states.some((s) => s.status === "error")).toBe(false);
  });

  it("leaving during a wait cancels the reconnection", async () => {
    const t = setup();
    await joined(t);
    t.socket().drop(1006);
    t.connection.leave();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.length).toBe(1);
  });
});

describe("MeetingConnection sound", () => {
  it("plays pieces back to back after a 50 ms lead, and an interrupt silences them at once", async () => {
    const t = setup();
    await joined(t);
    t.audio.currentTime = 2;
    t.socket().binary(new Array(2_400).fill(16_384));
    t.socket().binary(new Array(4_800).fill(-16_384));
    expect(t.pieces.map((p) => [p.at, p.rate, p.samples.length])).toEqual([
      [2.05, 24_000, 2_400],
      [2.15, 24_000, 4_800],
    ]);
    expect(t.pieces[0].samples[0]).toBe(0.5);
    expect(t.pieces[1].samples[0]).toBe(-0.5);
    expect(t.last().agentSpeaking).toBe(true);

    t.socket().text({ t: "interrupt" });
    expect(t.pieces.every((p) => p.stopped)).toBe(true);
    expect(t.last().agentSpeaking).toBe(false);
    t.socket().binary([1, 2]);
    expect(t.pieces[2].at).toBe(2.05);
  });

  it("clears the speaking mark only when the last playing piece ends", async () => {
    const t = setup();
    await joined(t);
    t.socket().binary([1, 2]);
    t.socket().binary([3, 4]);
    t.pieces[0].end();
    expect(t.last().agentSpeaking).toBe(true);
    t.pieces[1].end();
    expect(t.last().agentSpeaking).toBe(false);
  });

  it.each([
    ["a speak frame's rate", { t: "speak", rate: 16_000 }, 16_000],
    ["a speak frame without rate", { t: "speak" }, 24_000],
    ["a rate of 0", { t: "speak", rate: 0 }, 24_000],
    ["a rate too low for an audio buffer", { t: "speak", rate: 2_000 }, 24_000],
    ["a rate too high for an audio buffer", { t: "speak", rate: 1_000_000 }, 24_000],
    ["a rate that is text", { t: "speak", rate: "48000" }, 24_000],
    ["the highest rate", { t: "speak", rate: 768_000 }, 768_000],
  ])("plays at %s", async (_name, frame, rate) => {
    const t = setup();
    await joined(t);
    t.socket().text({ t: "speak", rate: 8_000 });
    t.socket().text(frame);
    t.socket().binary([1]);
    expect(t.pieces[0].rate).toBe(rate);
  });

  it("drops the half sample of an odd byte count, and plays nothing of an empty piece", async () => {
    const t = setup();
    await joined(t);
    t.socket().binary(new Uint8Array([0x00, 0x40, 0x00, 0xc0, 0x7f]));
    t.socket().binary(new Uint8Array([0x01]));
    expect(t.pieces.map((p) => Array.from(p.samples))).toEqual([[0.5, -0.5]]);
  });

  it("drops sound that would start more than 120 s ahead", async () => {
    const t = setup();
    await joined(t);
    t.socket().text({ t: "speak", rate: 8_000 });
    for (let i = 0; i < 4; i++) t.socket().binary(new Array(8_000 * 50).fill(0));
    expect(t.pieces.map((p) => p.at)).toEqual([0.05, 50.05, 100.05]);
    t.audio.currentTime = 100;
    t.socket().binary([1]);
    expect(t.pieces.length).toBe(4);
  });

  it("sends blocks only while the socket is open, and tells the processor about mute", async () => {
    const t = setup();
    await t.connection.join();
    t.block(new ArrayBuffer(3_200));
    t.socket().open();
    t.block(new ArrayBuffer(3_200));
    t.connection.setMuted(true);
    expect(t.last().muted).toBe(true);
    t.socket().drop(1006);
    t.block(new ArrayBuffer(3_200));
    expect(t.sockets[0].sent.length).toBe(1);
    expect(t.audio.muted).toEqual([true]);
  });

  it("ignores unreadable and unknown text frames", async () => {
    const t = setup();
    await joined(t);
    const before = t.states.length;
    t.socket().text("{not json");
    t.socket().text("null");
    t.socket().text({ t: "something_new" });
    expect(t.states.length).toBe(before);
  });
});

describe("MeetingConnection failures", () => {
  it.each([
    ["a refused microphone", "NotAllowedError", "Permission denied", "Microphone access was refused. Allow it for this site to join."],
    ["a missing microphone", "NotFoundError", "Requested device not found", "Requested device not found"],
  ])("%s", async (_name, name, message, text) => {
    const t = setup({ microphones: [Promise.reject(Object.assign(new Error(message), { name }))] });
    await t.connection.join();
    expect(t.last()).toMatchObject({ status: "error", error: text });
    expect(t.sockets.length).toBe(0);
  });

  it.each([
    [{ t: "error", message: "This meeting is full." }, "This meeting is full."],
    [{ t: "error" }, "The meeting refused this device."],
    [{ t: "error", message: "" }, "The meeting refused this device."],
  ])("an error frame %j ends the call", async (frame, text) => {
    const t = setup();
    await joined(t);
    t.socket().text(frame);
    expect(t.last()).toMatchObject({ status: "error", error: text });
    expect(t.socket().closedWith).toEqual([1000, "left"]);
  });

  it("never shows the address when a socket cannot be made", async () => {
    const t = setup({ socketThrows: true });
    await t.connection.join();
    expect(t.last()).toMatchObject({ status: "error", error: "Could not connect to the meeting." });
    expect(JSON.stringify(t.states)).not.toContain("secret-token");
    expect(t.microphone.stopped).toBe(1);
  });
});

describe("MeetingConnection devices that arrive late", () => {
  it("stops a microphone that arrives after leaving, and opens nothing else", async () => {
    const microphone = deferred<MediaStream>();
    const t = setup({ microphones: [microphone.promise] });
    const joining = t.connection.join();
    t.connection.leave();
    microphone.resolve(t.microphone as unknown as MediaStream);
    await joining;
    expect(t.microphone.stopped).toBe(1);
    expect(t.sockets.length).toBe(0);
    expect(t.last().status).toBe("left");
  });

  it("closes an audio context that arrives after leaving", async () => {
    const audio = deferred<MeetingAudio>();
    const t = setup({ audio: audio.promise });
    const joining = t.connection.join();
    await vi.advanceTimersByTimeAsync(0);
    t.connection.leave();
    audio.resolve(t.audio);
    await joining;
    expect(t.audio.closed).toBe(1);
    expect(t.microphone.stopped).toBe(1);
    expect(t.sockets.length).toBe(0);
  });

  it("releases the first start's microphone when a new start overtakes it", async () => {
    const first = deferred<MediaStream>();
    const second = { stopped: 0, getTracks: () => [{ stop: () => second.stopped++ }] };
    const t = setup({ microphones: [first.promise, Promise.resolve(second as unknown as MediaStream)] });
    const joining = t.connection.join();
    await t.connection.join();
    first.resolve(t.microphone as unknown as MediaStream);
    await joining;
    expect(t.microphone.stopped).toBe(1);
    expect(second.stopped).toBe(0);
    expect(t.sockets.length).toBe(1);
  });

  it("a rejection that arrives after leaving shows nothing", async () => {
    const microphone = deferred<MediaStream>();
    const t = setup({ microphones: [microphone.promise] });
    const joining = t.connection.join();
    t.connection.leave();
    microphone.reject(Object.assign(new Error("denied"), { name: "NotAllowedError" }));
    await joining;
    expect(t.last().status).toBe("left");
  });
});
