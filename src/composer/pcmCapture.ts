// The microphone through the capture processor: one audio context in which the processor turns
// the device's sound into 16 kHz 16-bit blocks for the page. The meeting streams the blocks; voice
// input keeps them for a WAV file.
import workletUrl from "./down16k.worklet.ts?worker&url";

export interface PcmCapture {
  readonly context: AudioContext;
  setMuted(muted: boolean): void;
  /** Settles once every block captured so far has reached the page, the last one short. */
  flush(): Promise<void>;
  close(): void;
}

// A context that renders nothing (suspended, closed) never answers a flush.
const FLUSH_WAIT_MS = 500;

export async function openPcmCapture(stream: MediaStream, onBlock: (block: ArrayBuffer) => void): Promise<PcmCapture> {
  // The device's own rate: the processor brings it to 16 kHz.
  const context = new AudioContext();
  try {
    await context.audioWorklet.addModule(workletUrl);
    const capture = new AudioWorkletNode(context, "down16k", { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1 });
    const flushed: (() => void)[] = [];
    capture.port.onmessage = (event: MessageEvent<ArrayBuffer | { tail: ArrayBuffer }>) => {
      const data = event.data;
      if (!("tail" in data)) return onBlock(data);
      if (data.tail.byteLength > 0) onBlock(data.tail);
      flushed.shift()?.();
    };
    // A silent path to the output keeps the processor pulled without the microphone being heard.
    const silent = context.createGain();
    silent.gain.value = 0;
    context.createMediaStreamSource(stream).connect(capture).connect(silent).connect(context.destination);
    // Capture follows a click, but the microphone prompt may outlast the click's activation.
    void context.resume();
    return {
      context,
      setMuted: (muted) => capture.port.postMessage({ muted }),
      flush: () =>
        new Promise<void>((resolve) => {
          flushed.push(resolve);
          capture.port.postMessage({ flush: true });
          setTimeout(resolve, FLUSH_WAIT_MS);
        }),
      close: () => {
        capture.port.onmessage = null;
        flushed.splice(0).forEach((resolve) => resolve());
        void context.close().catch(() => undefined);
      },
    };
  } catch (error) {
    void context.close().catch(() => undefined);
    throw error;
  }
}
