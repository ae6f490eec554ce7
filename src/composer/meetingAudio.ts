// The browser's side of a joined call: the microphone, and one audio context that both runs the
// capture processor and plays the agent's voice.
import workletUrl from "./down16k.worklet.ts?worker&url";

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
  // The device's own rate: the processor brings it to 16 kHz.
  const context = new AudioContext();
  try {
    await context.audioWorklet.addModule(workletUrl);
    const capture = new AudioWorkletNode(context, "down16k", { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1 });
    capture.port.onmessage = (event: MessageEvent<ArrayBuffer>) => onBlock(event.data);
    // A silent path to the output keeps the processor pulled without the microphone being heard.
    const silent = context.createGain();
    silent.gain.value = 0;
    context.createMediaStreamSource(stream).connect(capture).connect(silent).connect(context.destination);
    // Joining follows a click, but the microphone prompt may outlast the click's activation.
    void context.resume();
    return {
      get currentTime() {
        return context.currentTime;
      },
      setMuted: (muted) => capture.port.postMessage({ muted }),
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
      close: () => {
        capture.port.onmessage = null;
        void context.close();
      },
    };
  } catch (error) {
    void context.close();
    throw error;
  }
}
