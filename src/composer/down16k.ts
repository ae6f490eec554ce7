// The microphone's sound as the meeting and voice input take it: 16,000 samples a second of
// signed 16-bit mono, in blocks of 100 ms. Runs on the audio rendering thread, so it only averages and
// converts, and allocates nothing but the next block.

export const MEETING_RATE = 16_000;
export const BLOCK_SAMPLES = 1_600;

export class Down16k {
  muted = false;
  // The step (input rate / 16,000) and the position are both kept in sixteen-thousandths of a
  // sample, so whole rates never drift: 44,100 Hz gives exactly 16,000 samples a second.
  private readonly step: number;
  private pos = 0;
  private acc = 0;
  private cnt = 0;
  private last = 0;
  private block = new Int16Array(BLOCK_SAMPLES);
  private filled = 0;

  // `emit` receives each full block and owns it from then on.
  constructor(
    sampleRate: number,
    private readonly emit: (block: Int16Array) => void,
  ) {
    this.step = sampleRate;
  }

  push(samples: Float32Array | undefined): void {
    if (!samples) return;
    for (let i = 0; i < samples.length; i++) {
      this.acc += samples[i];
      this.cnt += 1;
      this.pos += MEETING_RATE;
      // Below 16 kHz one input sample stands for more than one output sample: it is repeated.
      while (this.pos >= this.step) {
        this.pos -= this.step;
        if (this.cnt > 0) {
          this.last = this.acc / this.cnt;
          this.acc = 0;
          this.cnt = 0;
        }
        this.store(this.muted ? 0 : this.last);
      }
    }
  }

  /** Hands over what the current block holds so far (possibly nothing), for a capture that ends. */
  flush(): Int16Array {
    const tail = this.block.slice(0, this.filled);
    this.filled = 0;
    return tail;
  }

  private store(value: number): void {
    const scaled = Math.round(value * 32_767);
    this.block[this.filled++] = scaled > 32_767 ? 32_767 : scaled < -32_768 ? -32_768 : scaled;
    if (this.filled === BLOCK_SAMPLES) {
      const full = this.block;
      this.block = new Int16Array(BLOCK_SAMPLES);
      this.filled = 0;
      this.emit(full);
    }
  }
}
