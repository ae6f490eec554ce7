// The capture processor, loaded into the meeting's and voice input's audio context. Blocks go to
// the page with their memory handed over, not copied; asked to flush, it answers `{ tail }`, the
// short block left, after every whole block before it.
import { Down16k } from "./down16k";

declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

class Down16kProcessor extends AudioWorkletProcessor {
  private readonly down = new Down16k(sampleRate, (block) => this.port.postMessage(block.buffer, [block.buffer]));

  constructor() {
    super();
    this.port.onmessage = (event: MessageEvent<{ muted?: unknown; flush?: unknown }>) => {
      if (typeof event.data?.muted === "boolean") this.down.muted = event.data.muted;
      if (event.data?.flush === true) {
        const tail = this.down.flush();
        this.port.postMessage({ tail: tail.buffer }, [tail.buffer]);
      }
    };
  }

  process(inputs: Float32Array[][]): boolean {
    this.down.push(inputs[0]?.[0]);
    return true;
  }
}

registerProcessor("down16k", Down16kProcessor);
