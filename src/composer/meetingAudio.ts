// The browser's side of a joined call: the microphone, and one audio context that both runs the
// capture processor and plays the agent's voice.
import { openPcmCapture } from "./pcmCapture";

export interface PlayingPiece {
  stop(): void;
}

export interface MeetingAudio {
  readonly currentTime: number;
  setMuted(muted: boolean): void;
  // Starts `samples` (at `rate`) at context time `at`; `onEnded` runs when it ends or is stopped.
  play(samples: Float32Array<ArrayBuffer>, rate: number, at: number, onEnded: () => void): PlayingPiece;
  close(): void;
}

export function openMicrophone(): Promise<MediaStream> {
  return navigator.mediaDevices.getUserMedia({
    audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, channelCount: 1 },
  });
}

export async function openMeetingAudio(stream: MediaStream, onBlock: (block: ArrayBuffer) => void): Promise<MeetingAudio> {
  const capture = await openPcmCapture(stream, onBlock);
  const context = capture.context;
  return {
    get currentTime() {
      return context.currentTime;
    },
    setMuted: (muted) => capture.setMuted(muted),
    play(samples, rate, at, onEnded) {
      const buffer = context.createBuffer(1, samples.length, rate);
      buffer.copyToChannel(samples, 0);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.onended = onEnded;
      source.start(at);
      return {
        stop: () => {
          try {
            source.stop();
          } catch {
            // Already ended.
          }
        },
      };
    },
    close: () => capture.close(),
  };
}
