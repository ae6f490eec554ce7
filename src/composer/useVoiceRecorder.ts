// The microphone while the person speaks, turned into text by the service. The platform's media
// recorder records where it records one of our types; otherwise the capture processor takes the
// sound as 16 kHz samples, sent as a WAV file. Beside a recorder the samples are taken too, for a
// recorder that runs and hands over nothing (WebKitGTK on an older GStreamer, with a real device).
import { useCallback, useRef } from "react";
import { MEETING_RATE } from "./down16k";
import { failureMessage, microphoneFailure, pickRecordingType, recordedType, recorderStopped, releaseStream, VOICE_TYPES, type RecordingSession } from "./media";
import { openPcmCapture, type PcmCapture } from "./pcmCapture";
import { useRecordingCore } from "./useRecordingCore";
import { wavFile } from "./wav";

export type VoiceState = "idle" | "recording" | "transcribing" | "error";

export type VoiceRecorderOptions = {
  transcribe?: (audio: Blob) => Promise<string>;
  onTranscript: (text: string) => void;
};

type Session = RecordingSession & {
  type: string;
  startedAt: number;
  samples: ArrayBuffer[];
  capture: Promise<PcmCapture | null>;
  stopping: boolean;
};

const TICK_MS = 100;
/**
 * A recording that ran this long and comes back empty lost what the person said, and says so;
 * a quicker press and release is no recording at all.
 */
export const RAN_MS = 1000;

export function useVoiceRecorder({ transcribe, onTranscript }: VoiceRecorderOptions) {
  const { state, duration, setDuration, error, setError, session, generation, stateRef, enter, release, begin, cancel } = useRecordingCore<VoiceState, Session>();
  const latest = useRef({ transcribe, onTranscript });
  latest.current = { transcribe, onTranscript };

  const start = useCallback(async () => {
    const mine = begin();
    let stream: MediaStream | null = null;
    let capture: Promise<PcmCapture | null> | null = null;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      if (mine !== generation.current) {
        releaseStream(stream);
        return;
      }
      // No type of ours recorded (or no recorder at all): the samples are the recording.
      const type = pickRecordingType(VOICE_TYPES);
      const samples: ArrayBuffer[] = [];
      const keep = (block: ArrayBuffer) => samples.push(block);
      if (type) {
        capture = openPcmCapture(stream, keep).catch(() => null);
      } else {
        const opened = await openPcmCapture(stream, keep);
        if (mine !== generation.current) {
          opened.close();
          releaseStream(stream);
          return;
        }
        capture = Promise.resolve(opened);
      }
      const recorder = type ? new MediaRecorder(stream, { mimeType: type }) : null;
      const chunks: Blob[] = [];
      if (recorder) {
        recorder.ondataavailable = (event) => {
          if (event.data && event.data.size > 0) chunks.push(event.data);
        };
        recorder.start();
      }
      const startedAt = Date.now();
      const timer = setInterval(() => setDuration((Date.now() - startedAt) / 1000), TICK_MS);
      session.current = { streams: [stream], recorder, chunks, type, timer, startedAt, samples, capture, stopping: false };
      enter("recording");
    } catch (failure) {
      releaseStream(stream);
      void capture?.then((opened) => opened?.close());
      if (mine !== generation.current) return;
      release();
      setError(microphoneFailure(failure));
      enter("error");
    }
  }, [begin, enter, generation, release, session, setDuration, setError]);

  const stop = useCallback(async () => {
    const current = session.current;
    if (!current || stateRef.current !== "recording" || current.stopping) return;
    current.stopping = true;
    const mine = generation.current;
    const ran = Date.now() - current.startedAt >= RAN_MS;
    let audio: Blob | null = null;
    if (current.recorder) {
      await recorderStopped(current.recorder);
      const recorded = new Blob(current.chunks, { type: recordedType(current.recorder, current.type, "audio/webm") });
      if (recorded.size > 0) audio = recorded;
    }
    // The samples: the recording itself without a recorder, and what stands in for a recorder
    // that ran and handed over nothing.
    if (!audio && (!current.recorder || ran)) {
      await (await current.capture)?.flush();
      if (current.samples.length > 0) audio = wavFile(current.samples, MEETING_RATE);
    }
    if (mine !== generation.current) return;
    release();
    setDuration(0);
    if (!audio) {
      if (ran) setError("Nothing was recorded");
      enter(ran ? "error" : "idle");
      return;
    }
    if (!latest.current.transcribe) {
      enter("idle");
      return;
    }
    enter("transcribing");
    try {
      const text = await latest.current.transcribe(audio);
      if (mine !== generation.current) return;
      if (text.trim()) latest.current.onTranscript(text);
      enter("idle");
    } catch (failure) {
      if (mine !== generation.current) return;
      setError(failureMessage(failure, "Transcription failed"));
      enter("error");
    }
  }, [enter, generation, release, session, setDuration, setError, stateRef]);

  return { state, duration, error, start, stop, cancel };
}
