// The capture processor, loaded into the meeting's audio context. Blocks go to the page with
// their memory handed over, not copied.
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
    this.port.onmessage = (event: MessageEvent<{ muted?: unknown }>) => {
      if (typeof event.data?.muted === "boolean") this.down.muted = event.data.muted;
    };
  }

  process(inputs: Float32Array[][]): boolean {
    this.down.push(inputs[0]?.[0]);
    return true;
  }
}

registerProcessor("down16k", Down16kProcessor);
