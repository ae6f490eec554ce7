// Small pieces the recorders share: picking a recording type, waiting for a recorder's last chunk,
// and letting go of devices.

// WebM first, where the webview records it; WebKit on GStreamer records MP4 alone.
export const VOICE_TYPES = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4"];
export const SCREEN_TYPES = ["video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus", "video/webm", "video/mp4"];

/** The first type the platform's recorder supports, or "" for its own default. */
export function pickRecordingType(candidates: readonly string[]): string {
  const recorder = globalThis.MediaRecorder as typeof MediaRecorder | undefined;
  if (!recorder || typeof recorder.isTypeSupported !== "function") return "";
  return candidates.find((type) => recorder.isTypeSupported(type)) ?? "";
}

/**
 * What a recording really is: the recorder's own report (a recorder left to its default says
 * there what it chose), else the type asked of it, else `fallback`.
 */
export function recordedType(recorder: MediaRecorder, asked: string, fallback: string): string {
  return recorder.mimeType || asked || fallback;
}

export function releaseStream(stream: MediaStream | null | undefined): void {
  for (const track of stream?.getTracks() ?? []) {
    try {
      track.stop();
    } catch {
      // A track that cannot stop is already gone.
    }
  }
}

/** Stops the recorder and settles once it has handed over its last chunk. */
export function recorderStopped(recorder: MediaRecorder): Promise<void> {
  return new Promise((resolve) => {
    if (recorder.state === "inactive") {
      resolve();
      return;
    }
    recorder.addEventListener("stop", () => resolve(), { once: true });
    try {
      recorder.stop();
    } catch {
      resolve();
    }
  });
}

// How a webview with no microphone to offer refuses: WebKitGTK says "Invalid constraint".
const NO_MICROPHONE = new Set(["NotFoundError", "OverconstrainedError"]);

/** A microphone that cannot be opened, in the person's words. */
export function microphoneFailure(error: unknown): string {
  const { name, message } = (error ?? {}) as { name?: unknown; message?: unknown };
  if (name === "NotAllowedError") return "Microphone access was refused";
  if (NO_MICROPHONE.has(String(name)) || /invalid constraint/i.test(String(message))) return "No microphone found";
  return failureMessage(error, "Could not access microphone");
}

export function failureMessage(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return fallback;
}

/** "screen-" and the start time in ISO 8601 UTC, ":" and "." made "-", without the final "Z". */
export function screenFileName(startedAt: number, type: string): string {
  const stamp = new Date(startedAt).toISOString().replace(/[:.]/g, "-").replace(/Z$/, "");
  return `screen-${stamp}.${type.includes("mp4") ? "mp4" : "webm"}`;
}

/**
 * What a running recording holds: devices, the recorder (none where the sound is taken as samples
 * alone) and its chunks, a capture of samples (or its opening), and the tick timer.
 */
export type RecordingSession = {
  streams: (MediaStream | null)[];
  mixer?: AudioContext | null;
  capture?: Promise<{ close(): void } | null>;
  recorder: MediaRecorder | null;
  chunks: Blob[];
  timer: ReturnType<typeof setInterval>;
};

/**
 * Lets go of a session's devices and timer. With `discard`, its chunks are dropped and the
 * recorder is stopped without waiting, so a chunk it still hands over goes nowhere.
 */
export function endSession(session: RecordingSession | null, discard: boolean): void {
  if (!session) return;
  const recorder = session.recorder;
  if (discard && recorder) {
    session.chunks.length = 0;
    recorder.ondataavailable = null;
    try {
      if (recorder.state !== "inactive") recorder.stop();
    } catch {
      // Already stopped.
    }
  }
  clearInterval(session.timer);
  void session.capture?.then((capture) => capture?.close());
  session.streams.forEach(releaseStream);
  if (session.mixer && session.mixer.state !== "closed") void session.mixer.close().catch(() => undefined);
}
