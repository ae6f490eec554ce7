// Stand-ins for the platform's capture and recording, for tests: streams whose tracks record
// whether they were stopped, a recorder whose chunks the test hands over, and a capture of
// samples whose blocks it hands over.
import { vi } from "vitest";

export class FakeTrack extends EventTarget {
  stopped = false;
  constructor(readonly kind: "audio" | "video") {
    super();
  }
  stop() {
    this.stopped = true;
  }
  end() {
    this.dispatchEvent(new Event("ended"));
  }
}

export class FakeStream {
  constructor(readonly tracks: FakeTrack[] = []) {}
  getTracks() {
    return this.tracks;
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === "audio");
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === "video");
  }
}

export class FakeRecorder extends EventTarget {
  static instances: FakeRecorder[] = [];
  static supported: string[] = [];
  /** What a recorder made without a type reports it records, as WebKit's says "audio/mp4; codecs=mp4a". */
  static defaultType = "";
  static isTypeSupported = (type: string) => FakeRecorder.supported.includes(type);
  state: "inactive" | "recording" = "inactive";
  readonly mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  timeslice: number | undefined;
  /** What the recorder hands over as it stops. */
  lastChunk: Blob | null = null;
  constructor(
    readonly stream: FakeStream,
    readonly options?: { mimeType?: string },
  ) {
    super();
    this.mimeType = options?.mimeType ?? FakeRecorder.defaultType;
    FakeRecorder.instances.push(this);
  }
  start(timeslice?: number) {
    this.state = "recording";
    this.timeslice = timeslice;
  }
  stop() {
    this.state = "inactive";
    const handler = this.ondataavailable;
    const chunk = this.lastChunk;
    // A real recorder hands over its last chunk and then "stop", after the call returns.
    setTimeout(() => {
      if (chunk) (this.ondataavailable ?? handler)?.({ data: chunk });
      this.dispatchEvent(new Event("stop"));
    }, 0);
  }
  deliver(chunk: Blob) {
    this.ondataavailable?.({ data: chunk });
  }
}

export class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  state = "running";
  sources: FakeStream[] = [];
  constructor() {
    FakeAudioContext.instances.push(this);
  }
  createMediaStreamDestination() {
    return { stream: new FakeStream([new FakeTrack("audio")]) };
  }
  createMediaStreamSource(stream: FakeStream) {
    this.sources.push(stream);
    return { connect: () => undefined };
  }
  close() {
    this.state = "closed";
    return Promise.resolve();
  }
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** Installs the fakes; `getUserMedia` and `getDisplayMedia` are mocks the test scripts. */
export function installFakeMedia() {
  FakeRecorder.instances = [];
  FakeRecorder.supported = [];
  FakeRecorder.defaultType = "";
  FakeAudioContext.instances = [];
  FakeCapture.instances = [];
  FakeCapture.failure = null;
  const getUserMedia = vi.fn<(constraints: unknown) => Promise<FakeStream>>();
  const getDisplayMedia = vi.fn<(constraints: unknown) => Promise<FakeStream>>();
  vi.stubGlobal("MediaRecorder", FakeRecorder);
  vi.stubGlobal("MediaStream", FakeStream);
  vi.stubGlobal("AudioContext", FakeAudioContext);
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: { getUserMedia, getDisplayMedia } });
  return { getUserMedia, getDisplayMedia };
}

export const namedError = (name: string, message = "") => Object.assign(new Error(message), { name });

/**
 * The capture processor's stand-in: the test hands over blocks as the audio thread would
 * (`block`), and `tail` is what a flush still hands over.
 */
export class FakeCapture {
  static instances: FakeCapture[] = [];
  /** What the next open fails with, when set. */
  static failure: Error | null = null;
  closed = false;
  tail: ArrayBuffer | null = null;
  constructor(
    readonly stream: MediaStream,
    private readonly onBlock: (block: ArrayBuffer) => void,
  ) {
    FakeCapture.instances.push(this);
  }
  block(samples: number[]) {
    this.onBlock(new Int16Array(samples).buffer);
  }
  flush() {
    if (this.tail) this.onBlock(this.tail);
    this.tail = null;
    return Promise.resolve();
  }
  close() {
    this.closed = true;
  }
}

export function openFakeCapture(stream: MediaStream, onBlock: (block: ArrayBuffer) => void): Promise<FakeCapture> {
  const failure = FakeCapture.failure;
  FakeCapture.failure = null;
  return failure ? Promise.reject(failure) : Promise.resolve(new FakeCapture(stream, onBlock));
}
