// An event-stream body written frame by frame with exact bytes, so tests can send what a real
// service sends and also what it should not: raw bytes, and frames cut at any byte.

const encoder = new TextEncoder();

export function frameText(name: string | null, data: string): string {
  const lines = data.split("\n").map((line) => `data: ${line}\n`);
  return `${name === null ? "" : `event: ${name}\n`}${lines.join("")}\n`;
}

export interface WriterOptions {
  // Every write goes out in pieces of this many bytes, a moment apart, so the reader sees the cuts.
  chunkBytes?: number;
  pieceDelayMs?: number;
}

export class EventStreamWriter {
  readonly body: ReadableStream<Uint8Array>;
  private controller!: ReadableStreamDefaultController<Uint8Array>;
  private closed = false;
  // Writes queue behind each other so pieces of two frames never interleave.
  private tail: Promise<void> = Promise.resolve();
  private readonly closeListeners: (() => void)[] = [];

  constructor(private readonly options: WriterOptions = {}) {
    this.body = new ReadableStream<Uint8Array>({
      start: (controller) => void (this.controller = controller),
      cancel: () => this.markClosed(),
    });
  }

  get isClosed(): boolean {
    return this.closed;
  }

  onClose(listener: () => void): void {
    if (this.closed) listener();
    else this.closeListeners.push(listener);
  }

  frame(name: string | null, data: string): Promise<void> {
    return this.raw(frameText(name, data));
  }

  raw(bytes: string | Uint8Array): Promise<void> {
    const data = typeof bytes === "string" ? encoder.encode(bytes) : bytes;
    const step = this.options.chunkBytes && this.options.chunkBytes > 0 ? this.options.chunkBytes : data.length || 1;
    const delay = this.options.pieceDelayMs ?? (this.options.chunkBytes ? 15 : 0);
    this.tail = this.tail.then(async () => {
      for (let at = 0; at < data.length && !this.closed; at += step) {
        try {
          this.controller.enqueue(data.slice(at, at + step));
        } catch {
          this.markClosed();
        }
        if (delay && at + step < data.length) await new Promise((resolve) => setTimeout(resolve, delay));
      }
    });
    return this.tail;
  }

  /** Ends the body once everything written before has gone out. */
  close(): Promise<void> {
    this.tail = this.tail.then(() => {
      if (this.closed) return;
      try {
        this.controller.close();
      } catch {
        // already cancelled by the reader
      }
      this.markClosed();
    });
    return this.tail;
  }

  private markClosed(): void {
    if (this.closed) return;
    this.closed = true;
    for (const listener of this.closeListeners.splice(0)) listener();
  }
}
