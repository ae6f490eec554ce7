// The screen, with the system's and the microphone's sound mixed in, recorded into a video file.
import { useCallback, useRef, useState } from "react";
import { useRecordingCore } from "./useRecordingCore";
import { failureMessage, pickRecordingType, recordedType, recorderStopped, releaseStream, SCREEN_TYPES, screenFileName, type RecordingSession } from "./media";

export type ScreenState = "idle" | "recording" | "saving" | "error";
export type RecordingInfo = { startedAt: number; durationMs: number };

export type ScreenRecorderOptions = { onRecording: (file: File, info: RecordingInfo) => void | Promise<void> };

type Session = RecordingSession & { recorder: MediaRecorder; bytes: number; type: string; startedAt: number };

const SLICE_MS = 5000;
const TICK_MS = 250;
// How a webview with no screen to offer refuses (WebKitGTK without a capture portal says
// "Invalid constraint"): words about constraints tell the person nothing, so ours stand in.
const NO_SCREEN_SOURCE = new Set(["NotFoundError", "OverconstrainedError"]);

/** A recording stops itself here, before it outgrows what an upload takes. */
export const MAX_RECORDING_BYTES = 1024 ** 3;

export function screenRecordingSupported(): boolean {
  return (
    typeof navigator !== "undefined" &&
    typeof navigator.mediaDevices?.getDisplayMedia === "function" &&
    typeof globalThis.MediaRecorder === "function"
  );
}

export function useScreenRecorder({ onRecording }: ScreenRecorderOptions) {
  const { state, duration, setDuration, error, setError, session, generation, stateRef, enter, release, begin, cancel } = useRecordingCore<ScreenState, Session>();
  const [supported] = useState(screenRecordingSupported);
  const latest = useRef(onRecording);
  latest.current = onRecording;
  const stopRef = useRef<() => Promise<void>>(() => Promise.resolve());

  const start = useCallback(async () => {
    const mine = begin();
    let screen: MediaStream | null = null;
    let microphone: MediaStream | null = null;
    let mixer: AudioContext | null = null;
    const letGo = () => {
      [screen, microphone].forEach(releaseStream);
      if (mixer) void mixer.close().catch(() => undefined);
    };
    try {
      screen = await navigator.mediaDevices.getDisplayMedia({ video: { frameRate: 30 }, audio: true });
      if (mine !== generation.current) return letGo();
      microphone = await navigator.mediaDevices.getUserMedia({ audio: true }).catch(() => null);
      if (mine !== generation.current) return letGo();
      const video = screen.getVideoTracks()[0];
      if (!video) throw new Error("No screen video track");
      const sounding = [screen, microphone].filter((s): s is MediaStream => !!s && s.getAudioTracks().length > 0);
      const tracks: MediaStreamTrack[] = [video];
      if (sounding.length > 0) {
        mixer = new AudioContext();
        const mixed = mixer.createMediaStreamDestination();
        for (const stream of sounding) mixer.createMediaStreamSource(new MediaStream(stream.getAudioTracks())).connect(mixed);
        tracks.push(...mixed.stream.getAudioTracks());
      }
      const type = pickRecordingType(SCREEN_TYPES);
      const recording = new MediaStream(tracks);
      const recorder = type ? new MediaRecorder(recording, { mimeType: type }) : new MediaRecorder(recording);
      const chunks: Blob[] = [];
      const startedAt = Date.now();
      const timer = setInterval(() => setDuration((Date.now() - startedAt) / 1000), TICK_MS);
      const current: Session = { streams: [screen, microphone], mixer, recorder, chunks, bytes: 0, type, startedAt, timer };
      recorder.ondataavailable = (event) => {
        if (!event.data || event.data.size === 0) return;
        chunks.push(event.data);
        current.bytes += event.data.size;
        if (current.bytes >= MAX_RECORDING_BYTES) void stopRef.current();
      };
      // The system's own "stop sharing" ends the video track; that saves like Stop.
      video.addEventListener("ended", () => {
        if (session.current === current) void stopRef.current();
      });
      recorder.start(SLICE_MS);
      session.current = current;
      enter("recording");
    } catch (failure) {
      letGo();
      if (mine !== generation.current) return;
      if (failure instanceof Error && failure.name === "NotAllowedError") {
        enter("idle");
        return;
      }
      const noSource = NO_SCREEN_SOURCE.has((failure as { name?: unknown } | null)?.name as string);
      setError(noSource ? "Could not start screen recording" : failureMessage(failure, "Could not start screen recording"));
      enter("error");
    }
  }, [begin, enter, generation, session, setDuration, setError]);

  const stop = useCallback(async () => {
    const current = session.current;
    if (!current || stateRef.current !== "recording") return;
    const mine = generation.current;
    const startedAt = current.startedAt;
    const durationMs = Date.now() - startedAt;
    // Claimed at once, so a second stop (the track ending as the recorder stops) does nothing.
    stateRef.current = "saving";
    await recorderStopped(current.recorder);
    if (mine !== generation.current) return;
    release();
    setDuration(0);
    const type = recordedType(current.recorder, current.type, "video/webm");
    const size = current.chunks.reduce((sum, chunk) => sum + chunk.size, 0);
    if (size === 0) {
      enter("idle");
      return;
    }
    enter("saving");
    try {
      const file = new File(current.chunks, screenFileName(startedAt, type), { type });
      await latest.current(file, { startedAt, durationMs });
      if (mine === generation.current) enter("idle");
    } catch (failure) {
      if (mine !== generation.current) return;
      setError(failureMessage(failure, "Could not save recording"));
      enter("error");
    }
  }, [enter, generation, release, session, setDuration, setError, stateRef]);
  stopRef.current = stop;

  return { state, duration, error, supported, start, stop, cancel };
}
