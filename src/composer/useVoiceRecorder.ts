// The microphone while the person speaks, turned into text by the service.
import { useCallback, useRef } from "react";
import { useRecordingCore } from "./useRecordingCore";
import { failureMessage, pickRecordingType, recordedType, recorderStopped, releaseStream, VOICE_TYPES, type RecordingSession } from "./media";

export type VoiceState = "idle" | "recording" | "transcribing" | "error";

export type VoiceRecorderOptions = {
  transcribe?: (audio: Blob) => Promise<string>;
  onTranscript: (text: string) => void;
};

type Session = RecordingSession & { type: string };

const TICK_MS = 100;

export function useVoiceRecorder({ transcribe, onTranscript }: VoiceRecorderOptions) {
  const { state, duration, setDuration, error, setError, session, generation, stateRef, enter, release, begin, cancel } = useRecordingCore<VoiceState, Session>();
  const latest = useRef({ transcribe, onTranscript });
  latest.current = { transcribe, onTranscript };

  const start = useCallback(async () => {
    const mine = begin();
    let stream: MediaStream | null = null;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      if (mine !== generation.current) {
        releaseStream(stream);
        return;
      }
      const type = pickRecordingType(VOICE_TYPES);
      const recorder = type ? new MediaRecorder(stream, { mimeType: type }) : new MediaRecorder(stream);
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => {
        if (event.data && event.data.size > 0) chunks.push(event.data);
      };
      recorder.start();
      const startedAt = Date.now();
      const timer = setInterval(() => setDuration((Date.now() - startedAt) / 1000), TICK_MS);
      session.current = { streams: [stream], recorder, chunks, type, timer };
      enter("recording");
    } catch (failure) {
      releaseStream(stream);
      if (mine !== generation.current) return;
      release();
      setError(failureMessage(failure, "Could not access microphone"));
      enter("error");
    }
  }, [begin, enter, generation, release, session, setDuration, setError]);

  const stop = useCallback(async () => {
    const current = session.current;
    if (!current || stateRef.current !== "recording") return;
    const mine = generation.current;
    await recorderStopped(current.recorder);
    if (mine !== generation.current) return;
    release();
    setDuration(0);
    const audio = current.chunks.length > 0 ? new Blob(current.chunks, { type: recordedType(current.recorder, current.type, "audio/webm") }) : null;
    if (!audio || audio.size === 0 || !latest.current.transcribe) {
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
