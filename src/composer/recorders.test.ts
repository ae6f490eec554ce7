import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordingFileName } from "../lib/api/search";
import { deferred, FakeAudioContext, FakeCapture, FakeRecorder, FakeStream, FakeTrack, installFakeMedia, namedError } from "./fakeMedia";
import { pickRecordingType, SCREEN_TYPES, VOICE_TYPES } from "./media";
import { useScreenRecorder } from "./useScreenRecorder";
import { RAN_MS, useVoiceRecorder } from "./useVoiceRecorder";

vi.mock("./pcmCapture", async () => ({ openPcmCapture: (await import("./fakeMedia")).openFakeCapture }));

let media: ReturnType<typeof installFakeMedia>;
beforeEach(() => {
  media = installFakeMedia();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const microphone = () => new FakeStream([new FakeTrack("audio")]);
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 5)));

function voice(transcribe = vi.fn((_audio: Blob) => Promise.resolve("hello there"))) {
  const onTranscript = vi.fn();
  const hook = renderHook(() => useVoiceRecorder({ transcribe, onTranscript }));
  return { hook, transcribe, onTranscript };
}

describe("useVoiceRecorder", () => {
  beforeEach(() => {
    FakeRecorder.supported = ["audio/webm"];
  });

  it("records, transcribes the chunks with the first supported type, and hands the text on", async () => {
    FakeRecorder.supported = ["audio/webm"];
    const stream = microphone();
    media.getUserMedia.mockResolvedValue(stream);
    const { hook, transcribe, onTranscript } = voice();
    await act(() => hook.result.current.start());
    expect(hook.result.current.state).toBe("recording");
    const recorder = FakeRecorder.instances[0];
    expect([recorder.options?.mimeType, recorder.timeslice]).toEqual(["audio/webm", undefined]);
    recorder.deliver(new Blob(["a"]));
    recorder.deliver(new Blob([]));
    recorder.lastChunk = new Blob(["b"]);
    await act(() => hook.result.current.stop());
    const audio = transcribe.mock.calls[0][0];
    expect([audio.type, await audio.text()]).toEqual(["audio/webm", "ab"]);
    expect(onTranscript).toHaveBeenCalledWith("hello there");
    expect([hook.result.current.state, hook.result.current.duration, stream.tracks[0].stopped]).toEqual(["idle", 0, true]);
  });

  it.each([
    ["no chunks at all", null],
    ["only an empty chunk", new Blob([])],
  ])("stopping with %s goes back to idle without asking the service", async (_label, chunk) => {
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook, transcribe } = voice();
    await act(() => hook.result.current.start());
    FakeRecorder.instances[0].lastChunk = chunk;
    await act(() => hook.result.current.stop());
    expect(transcribe).not.toHaveBeenCalled();
    expect(hook.result.current.state).toBe("idle");
  });

  it("a chunk that arrives after cancel is discarded", async () => {
    const stream = microphone();
    media.getUserMedia.mockResolvedValue(stream);
    const { hook, transcribe, onTranscript } = voice();
    await act(() => hook.result.current.start());
    FakeRecorder.instances[0].lastChunk = new Blob(["late"]);
    act(() => hook.result.current.cancel());
    await settle();
    expect(transcribe).not.toHaveBeenCalled();
    expect(onTranscript).not.toHaveBeenCalled();
    expect([hook.result.current.state, hook.result.current.error, stream.tracks[0].stopped]).toEqual(["idle", null, true]);
  });

  it.each([
    ["unmount", (hook: ReturnType<typeof voice>["hook"]) => hook.unmount()],
    ["cancel", (hook: ReturnType<typeof voice>["hook"]) => hook.result.current.cancel()],
    ["a new start", (hook: ReturnType<typeof voice>["hook"]) => void hook.result.current.start()],
  ])("a microphone that opens after %s is released at once", async (_label, interrupt) => {
    const pending = deferred<FakeStream>();
    media.getUserMedia.mockReturnValueOnce(pending.promise).mockReturnValue(new Promise(() => {}));
    const { hook } = voice();
    let started!: Promise<void>;
    act(() => {
      started = hook.result.current.start();
    });
    act(() => interrupt(hook));
    const late = microphone();
    await act(async () => {
      pending.resolve(late);
      await started;
    });
    expect(late.tracks[0].stopped).toBe(true);
    expect(FakeRecorder.instances).toHaveLength(0);
  });

  it("shows a refused microphone and a failed transcription, and can start again after either", async () => {
    media.getUserMedia.mockRejectedValueOnce(namedError("NotAllowedError", "Permission denied"));
    const { hook } = voice(vi.fn(() => Promise.reject(new Error(""))));
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error]).toEqual(["error", "Microphone access was refused"]);

    media.getUserMedia.mockRejectedValueOnce({});
    await act(() => hook.result.current.start());
    expect(hook.result.current.error).toBe("Could not access microphone");

    media.getUserMedia.mockResolvedValue(microphone());
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error]).toEqual(["recording", null]);
    FakeRecorder.instances[0].lastChunk = new Blob(["x"]);
    await act(() => hook.result.current.stop());
    expect([hook.result.current.state, hook.result.current.error]).toEqual(["error", "Transcription failed"]);
    await act(() => hook.result.current.start());
    expect(hook.result.current.state).toBe("recording");
  });
});

// The sound a test's capture takes: two whole blocks and a short one a flush hands over.
const BLOCKS = [[1, -2, 3], [4, 5]];
const TAIL = [-6];

async function wavSamples(audio: Blob) {
  return Array.from(new Int16Array(await audio.slice(44).arrayBuffer()));
}

describe("the road a voice recording takes", () => {
  type Case = {
    types: string[] | "no recorder";
    /** What the recorder hands over as it stops. */
    recorded?: string;
    samples: boolean;
    ranMs: number;
    sent: { type: string; content: string | number[] } | null;
    error?: string;
  };
  const wav = { type: "audio/wav", content: [...BLOCKS.flat(), ...TAIL] };
  it.each<[string, Case]>([
    ["a recorder that delivers sends its recording, not the samples", { types: ["audio/webm"], recorded: "webm bytes", samples: true, ranMs: 2000, sent: { type: "audio/webm", content: "webm bytes" } }],
    ["without a recorder the samples go as WAV", { types: "no recorder", samples: true, ranMs: 2000, sent: wav }],
    ["a recorder that records none of our types is passed over for WAV", { types: [], samples: true, ranMs: 2000, sent: wav }],
    ["a recorder that ran and handed over nothing gives way to the samples", { types: ["audio/mp4"], samples: true, ranMs: 2000, sent: wav }],
    ["a short recording without a recorder still goes", { types: "no recorder", samples: true, ranMs: 300, sent: wav }],
    ["an instant stop that recorded nothing stays silent", { types: ["audio/webm"], samples: true, ranMs: 300, sent: null }],
    ["an instant stop without a recorder and no sound stays silent", { types: "no recorder", samples: false, ranMs: 300, sent: null }],
    ["a recording that ran and yields nothing on either road is said", { types: ["audio/webm"], samples: false, ranMs: RAN_MS, sent: null, error: "Nothing was recorded" }],
    ["a recording without a recorder that ran and took no sound is said", { types: "no recorder", samples: false, ranMs: 2000, sent: null, error: "Nothing was recorded" }],
  ])("%s", async (_label, { types, recorded, samples, ranMs, sent, error }) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    if (types === "no recorder") vi.stubGlobal("MediaRecorder", undefined);
    else FakeRecorder.supported = types;
    // What a recorder left to its own default would record: never asked for.
    FakeRecorder.defaultType = "audio/mp4; codecs=mp4a";
    const stream = microphone();
    media.getUserMedia.mockResolvedValue(stream);
    const { hook, transcribe, onTranscript } = voice();
    await act(() => hook.result.current.start());
    expect(hook.result.current.state).toBe("recording");
    const recorder = FakeRecorder.instances[0];
    expect(recorder?.options?.mimeType).toBe(Array.isArray(types) && types.length ? types[0] : undefined);
    const capture = FakeCapture.instances[0];
    if (samples) {
      BLOCKS.forEach((block) => capture.block(block));
      capture.tail = new Int16Array(TAIL).buffer;
    }
    if (recorded && recorder) recorder.lastChunk = new Blob([recorded]);
    vi.setSystemTime(Date.now() + ranMs);
    await act(() => hook.result.current.stop());

    if (sent) {
      const audio = transcribe.mock.calls[0][0];
      expect(audio.type).toBe(sent.type);
      expect(typeof sent.content === "string" ? await audio.text() : await wavSamples(audio)).toEqual(sent.content);
      expect(onTranscript).toHaveBeenCalledWith("hello there");
    } else {
      expect(transcribe).not.toHaveBeenCalled();
    }
    expect([hook.result.current.state, hook.result.current.error]).toEqual([error ? "error" : "idle", error ?? null]);
    expect([stream.tracks[0].stopped, capture.closed]).toEqual([true, true]);
  });

  it("a recorder goes on without the samples when their capture cannot open; without a recorder that is a failure", async () => {
    FakeRecorder.supported = ["audio/webm"];
    FakeCapture.failure = new Error("no audio worklet");
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook, transcribe } = voice();
    await act(() => hook.result.current.start());
    FakeRecorder.instances[0].lastChunk = new Blob(["webm"]);
    await act(() => hook.result.current.stop());
    expect(await transcribe.mock.calls[0][0].text()).toBe("webm");

    vi.stubGlobal("MediaRecorder", undefined);
    FakeCapture.failure = new Error("no audio worklet");
    const stream = microphone();
    media.getUserMedia.mockResolvedValue(stream);
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error, stream.tracks[0].stopped]).toEqual(["error", "no audio worklet", true]);
  });

  it("a second stop while the first still gathers the sound sends one recording", async () => {
    vi.stubGlobal("MediaRecorder", undefined);
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook, transcribe } = voice();
    await act(() => hook.result.current.start());
    FakeCapture.instances[0].block([7, 8]);
    await act(() => Promise.all([hook.result.current.stop(), hook.result.current.stop()]));
    expect(transcribe).toHaveBeenCalledTimes(1);
  });
});

describe("a microphone that cannot be opened", () => {
  it.each([
    ["no device", namedError("NotFoundError", "Requested device not found"), "No microphone found"],
    ["no device that meets the request", namedError("OverconstrainedError", ""), "No microphone found"],
    ["WebKitGTK without any audio source", namedError("OverconstrainedError", "Invalid constraint"), "No microphone found"],
    ["WebKit's words alone", new Error("Invalid constraint"), "No microphone found"],
    ["refused by the person or the host", namedError("NotAllowedError", "Permission denied"), "Microphone access was refused"],
    ["another failure keeps its message", namedError("NotReadableError", "Device busy"), "Device busy"],
  ])("%s reads as the person's words, gone on the next press", async (_label, failure, shown) => {
    media.getUserMedia.mockRejectedValueOnce(failure).mockResolvedValue(microphone());
    const { hook } = voice();
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error]).toEqual(["error", shown]);
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error]).toEqual(["recording", null]);
  });
});

describe("useScreenRecorder", () => {
  const screenStream = (audio = true) => new FakeStream([new FakeTrack("video"), ...(audio ? [new FakeTrack("audio")] : [])]);
  function screen() {
    const onRecording = vi.fn((_file: File, _info: { startedAt: number; durationMs: number }) => undefined);
    const hook = renderHook(() => useScreenRecorder({ onRecording }));
    return { hook, onRecording };
  }

  it("the system's stop-sharing saves the recording as Stop would, with 5 s slices and a dated name", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 678) });
    FakeRecorder.supported = ["video/webm;codecs=vp8,opus", "video/webm"];
    const display = screenStream();
    const mic = microphone();
    media.getDisplayMedia.mockResolvedValue(display);
    media.getUserMedia.mockResolvedValue(mic);
    const { hook, onRecording } = screen();
    await act(() => hook.result.current.start());
    vi.useRealTimers();
    const recorder = FakeRecorder.instances[0];
    expect([recorder.options?.mimeType, recorder.timeslice]).toEqual(["video/webm;codecs=vp8,opus", 5000]);
    // Both sounds are mixed into one track beside the video.
    expect(FakeAudioContext.instances[0].sources).toHaveLength(2);
    expect(recorder.stream.getTracks().map((t) => t.kind)).toEqual(["video", "audio"]);
    recorder.deliver(new Blob(["frames"]));
    display.tracks[0].end();
    await settle();
    const [file, info] = onRecording.mock.calls[0];
    expect([file.name, file.type, info.startedAt]).toEqual(["screen-2026-01-02T03-04-05-678.webm", "video/webm;codecs=vp8,opus", Date.UTC(2026, 0, 2, 3, 4, 5, 678)]);
    expect(hook.result.current.state).toBe("idle");
    expect([...display.tracks, ...mic.tracks].every((t) => t.stopped)).toBe(true);
    expect(FakeAudioContext.instances[0].state).toBe("closed");
  });

  it("records the video alone when there is no sound and no microphone", async () => {
    media.getDisplayMedia.mockResolvedValue(screenStream(false));
    media.getUserMedia.mockRejectedValue(namedError("NotFoundError"));
    const { hook } = screen();
    await act(() => hook.result.current.start());
    expect(hook.result.current.state).toBe("recording");
    expect(FakeAudioContext.instances).toHaveLength(0);
    expect(FakeRecorder.instances[0].stream.getTracks().map((t) => t.kind)).toEqual(["video"]);
  });

  it.each([
    ["a refused picker is no error", namedError("NotAllowedError", "denied"), "idle", null],
    ["another failure shows its message", new Error("Display busy"), "error", "Display busy"],
    ["a failure without a message", {}, "error", "Could not start screen recording"],
    ["no screen source, as WebKitGTK without a capture portal", namedError("OverconstrainedError", "Invalid constraint"), "error", "Could not start screen recording"],
    ["no screen source", namedError("NotFoundError", "The object can not be found here."), "error", "Could not start screen recording"],
  ])("%s", async (_label, failure, state, error) => {
    media.getDisplayMedia.mockRejectedValue(failure);
    const { hook } = screen();
    await act(() => hook.result.current.start());
    expect([hook.result.current.state, hook.result.current.error]).toEqual([state, error]);
  });

  it("a screen without video fails and is released", async () => {
    const audioOnly = new FakeStream([new FakeTrack("audio")]);
    media.getDisplayMedia.mockResolvedValue(audioOnly);
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook } = screen();
    await act(() => hook.result.current.start());
    expect(hook.result.current.error).toBe("No screen video track");
    expect(audioOnly.tracks[0].stopped).toBe(true);
  });

  it("a screen that arrives after unmount is released, and no recorder starts", async () => {
    const pending = deferred<FakeStream>();
    media.getDisplayMedia.mockReturnValue(pending.promise);
    const { hook } = screen();
    let started!: Promise<void>;
    act(() => {
      started = hook.result.current.start();
    });
    hook.unmount();
    const late = screenStream();
    await act(async () => {
      pending.resolve(late);
      await started;
    });
    expect(late.tracks.every((t) => t.stopped)).toBe(true);
    expect(FakeRecorder.instances).toHaveLength(0);
  });

  it("stops itself once the recording reaches 1 GiB", async () => {
    media.getDisplayMedia.mockResolvedValue(screenStream(false));
    media.getUserMedia.mockRejectedValue(new Error("none"));
    const { hook, onRecording } = screen();
    await act(() => hook.result.current.start());
    const huge = { size: 1024 ** 3 } as Blob;
    act(() => FakeRecorder.instances[0].deliver(huge));
    await settle();
    expect(FakeRecorder.instances[0].state).toBe("inactive");
    expect(onRecording).toHaveBeenCalledTimes(1);
  });
});

describe("recording types", () => {
  const CHROMIUM = ["audio/webm;codecs=opus", "audio/webm", "video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus", "video/webm", "video/mp4"];
  const WEBKIT_GSTREAMER = ["audio/mp4", "video/mp4"];

  it.each([
    ["a webview that records WebM keeps it first", CHROMIUM, "audio/webm;codecs=opus", "video/webm;codecs=vp9,opus"],
    ["WebKit on GStreamer records MP4", WEBKIT_GSTREAMER, "audio/mp4", "video/mp4"],
    ["a webview that supports none of them is left to its default", [], "", ""],
  ])("%s", (_label, supported, voiceType, screenType) => {
    FakeRecorder.supported = supported;
    expect([pickRecordingType(VOICE_TYPES), pickRecordingType(SCREEN_TYPES)]).toEqual([voiceType, screenType]);
  });

  it("a voice recording is sent with the recorder's real type and a name that matches it", async () => {
    FakeRecorder.supported = WEBKIT_GSTREAMER;
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook, transcribe } = voice();
    await act(() => hook.result.current.start());
    expect(FakeRecorder.instances[0].options?.mimeType).toBe("audio/mp4");
    FakeRecorder.instances[0].lastChunk = new Blob(["ftyp"]);
    await act(() => hook.result.current.stop());
    const audio = transcribe.mock.calls[0][0];
    expect([audio.type, recordingFileName(audio.type)]).toEqual(["audio/mp4", "voice.mp4"]);
  });

  /** A recorder that records something else than the type it was asked for, and says so. */
  const reporting = (reported: string) =>
    class extends FakeRecorder {
      override readonly mimeType = reported;
    };

  it.each([
    ["a codec suffix", ["audio/webm"], "audio/webm;codecs=opus", "voice.webm"],
    ["another container", ["audio/webm;codecs=opus"], "audio/mp4", "voice.mp4"],
  ])("a voice recorder that reports %s over the type asked labels and names the recording by its report", async (_label, supported, reported, name) => {
    FakeRecorder.supported = supported;
    vi.stubGlobal("MediaRecorder", reporting(reported));
    media.getUserMedia.mockResolvedValue(microphone());
    const { hook, transcribe } = voice();
    await act(() => hook.result.current.start());
    expect(FakeRecorder.instances[0].options?.mimeType).toBe(supported[0]);
    FakeRecorder.instances[0].lastChunk = new Blob(["x"]);
    await act(() => hook.result.current.stop());
    const audio = transcribe.mock.calls[0][0];
    expect([audio.type, recordingFileName(audio.type)]).toEqual([reported, name]);
  });

  it("a screen recorder that reports another container over the type asked makes a file of the reported type and name", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 678) });
    FakeRecorder.supported = ["video/webm"];
    vi.stubGlobal("MediaRecorder", reporting("video/mp4"));
    media.getDisplayMedia.mockResolvedValue(new FakeStream([new FakeTrack("video")]));
    media.getUserMedia.mockRejectedValue(namedError("NotFoundError"));
    const onRecording = vi.fn((_file: File) => undefined);
    const hook = renderHook(() => useScreenRecorder({ onRecording }));
    await act(() => hook.result.current.start());
    vi.useRealTimers();
    expect(FakeRecorder.instances[0].options?.mimeType).toBe("video/webm");
    FakeRecorder.instances[0].lastChunk = new Blob(["frames"]);
    await act(() => hook.result.current.stop());
    const file = onRecording.mock.calls[0][0];
    expect([file.name, file.type]).toEqual(["screen-2026-01-02T03-04-05-678.mp4", "video/mp4"]);
  });

  it.each([
    ["video/mp4; codecs=avc1,mp4a", "screen-2026-01-02T03-04-05-678.mp4"],
    ["", "screen-2026-01-02T03-04-05-678.webm"],
  ])("a screen recorder left to its default reporting %j makes %s of that type", async (reported, name) => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 678) });
    FakeRecorder.defaultType = reported;
    media.getDisplayMedia.mockResolvedValue(new FakeStream([new FakeTrack("video")]));
    media.getUserMedia.mockRejectedValue(namedError("NotFoundError"));
    const onRecording = vi.fn((_file: File) => undefined);
    const hook = renderHook(() => useScreenRecorder({ onRecording }));
    await act(() => hook.result.current.start());
    vi.useRealTimers();
    FakeRecorder.instances[0].lastChunk = new Blob(["frames"]);
    await act(() => hook.result.current.stop());
    const file = onRecording.mock.calls[0][0];
    expect([file.name, file.type]).toEqual([name, reported || "video/webm"]);
  });
});
