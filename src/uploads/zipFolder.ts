// A ZIP writer that streams each file through the platform's raw-DEFLATE compressor, so only the
// archive's output is held in memory, folded into large blocks as it grows.
import { throwIfCancelled } from "./cancel";
import { CRC32_START, crc32Final, crc32Update } from "./crc32";
import { archiveLimitWords, MAX_FOLDER_BYTES } from "./limits";
import { isSafeRelativePath } from "./paths";

export type ZipEntry = { path: string; file: File };
export type ZipOptions = { maxBytes?: number; onProgress?: (fraction: number) => void; signal?: AbortSignal };

const BLOCK_BYTES = 8 * 1024 * 1024;
const MAX_ENTRIES = 65535;
const MAX_ENTRY_BYTES = 0xffffffff;
/** Below this, deflate's own framing costs more than it saves. */
const SMALLEST_DEFLATED = 65;
const FLAGS = 0x0808;
const VERSION = 20;

// Formats that are already compressed: deflating them again costs time and gains nothing.
const STORED_EXTENSIONS = new Set(
  (
    "jpg jpeg png gif webp heic heif avif mp4 mov m4v webm mkv avi mp3 m4a aac ogg opus flac zip gz tgz bz2 xz zst " +
    "7z rar pdf docx xlsx pptx odt ods odp key pages numbers jar apk ipa dmg woff woff2"
  ).split(" "),
);

let deflateAvailable: boolean | undefined;

/** Whether a streaming raw-DEFLATE compressor can be made here; asked once. */
export function canDeflate(): boolean {
  if (deflateAvailable === undefined) {
    try {
      new CompressionStream("deflate-raw");
      deflateAvailable = true;
    } catch {
      deflateAvailable = false;
    }
  }
  return deflateAvailable;
}

export function shouldDeflate(path: string, size: number, available = canDeflate()): boolean {
  if (!available || size < SMALLEST_DEFLATED) return false;
  const dot = path.lastIndexOf(".");
  const slash = path.lastIndexOf("/");
  return dot <= slash || !STORED_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}

/**
 * MS-DOS time and date from the local calendar fields, date in the high half. The format counts
 * from 1980 to 2107 in two-second steps; times outside are held at its ends, so a file from 1975
 * reads as 1 January 1980 and no year wraps round.
 */
export function dosDateTime(when: Date): number {
  const year = when.getFullYear();
  if (year < 1980) return ((0 << 9) | (1 << 5) | 1) * 0x10000;
  if (year > 2107) return (((127 << 9) | (12 << 5) | 31) * 0x10000 + ((23 << 11) | (59 << 5) | 29)) >>> 0;
  const date = ((year - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | Math.floor(when.getSeconds() / 2);
  return (date * 0x10000 + time) >>> 0;
}

class ArchiveOutput {
  private blocks: Blob[] = [];
  private pending: Uint8Array[] = [];
  private pendingBytes = 0;
  written = 0;

  constructor(private readonly maxBytes: number) {}

  write(piece: Uint8Array): void {
    this.written += piece.length;
    if (this.written > this.maxBytes)
      throw new Error(`This folder zips to more than ${archiveLimitWords(this.maxBytes)}, the most one upload takes`);
    this.pending.push(piece);
    this.pendingBytes += piece.length;
    if (this.pendingBytes >= BLOCK_BYTES) this.fold();
  }

  // One contiguous buffer per block: a blob of thousands of small parts is slow to send and
  // costs the browser far more memory than its bytes.
  private fold(): void {
    if (this.pendingBytes === 0) return;
    const block = new Uint8Array(this.pendingBytes);
    let at = 0;
    for (const piece of this.pending) {
      block.set(piece, at);
      at += piece.length;
    }
    this.blocks.push(new Blob([block]));
    this.pending = [];
    this.pendingBytes = 0;
  }

  finish(): Blob {
    this.fold();
    return new Blob(this.blocks, { type: "application/zip" });
  }
}

type Written = { name: Uint8Array; method: number; stamp: number; crc: number; compressed: number; size: number; offset: number };

function header(length: number, fill: (view: DataView) => void, name?: Uint8Array): Uint8Array {
  const bytes = new Uint8Array(length + (name?.length ?? 0));
  fill(new DataView(bytes.buffer));
  if (name) bytes.set(name, length);
  return bytes;
}

function localHeader(entry: Written): Uint8Array {
  return header(
    30,
    (v) => {
      v.setUint32(0, 0x04034b50, true);
      v.setUint16(4, VERSION, true);
      v.setUint16(6, FLAGS, true);
      v.setUint16(8, entry.method, true);
      v.setUint32(10, entry.stamp, true);
      // CRC and sizes follow the data in its descriptor.
      v.setUint16(26, entry.name.length, true);
    },
    entry.name,
  );
}

function descriptor(entry: Written): Uint8Array {
  return header(16, (v) => {
    v.setUint32(0, 0x08074b50, true);
    v.setUint32(4, entry.crc, true);
    v.setUint32(8, entry.compressed, true);
    v.setUint32(12, entry.size, true);
  });
}

function centralHeader(entry: Written): Uint8Array {
  return header(
    46,
    (v) => {
      v.setUint32(0, 0x02014b50, true);
      v.setUint16(4, VERSION, true);
      v.setUint16(6, VERSION, true);
      v.setUint16(8, FLAGS, true);
      v.setUint16(10, entry.method, true);
      v.setUint32(12, entry.stamp, true);
      v.setUint32(16, entry.crc, true);
      v.setUint32(20, entry.compressed, true);
      v.setUint32(24, entry.size, true);
      v.setUint16(28, entry.name.length, true);
      v.setUint32(42, entry.offset, true);
    },
    entry.name,
  );
}

function endRecord(count: number, size: number, offset: number): Uint8Array {
  return header(22, (v) => {
    v.setUint32(0, 0x06054b50, true);
    v.setUint16(8, count, true);
    v.setUint16(10, count, true);
    v.setUint32(12, size, true);
    v.setUint32(16, offset, true);
  });
}

function checkEntries(entries: ZipEntry[]): void {
  if (entries.length > MAX_ENTRIES) throw new Error(`A folder zipped here holds at most ${MAX_ENTRIES} files`);
  for (const { path, file } of entries) {
    if (!isSafeRelativePath(path)) throw new Error(`"${path}" cannot be a name in the archive`);
    if (file.size > MAX_ENTRY_BYTES) throw new Error(`${path} is too large for one archive entry`);
  }
}

/** Packs the files, in order, into one ZIP archive. */
export async function zipFolder(entries: ZipEntry[], options: ZipOptions = {}): Promise<Blob> {
  const { maxBytes = MAX_FOLDER_BYTES - 1, onProgress, signal } = options;
  checkEntries(entries);
  const out = new ArchiveOutput(maxBytes);
  const encoder = new TextEncoder();
  const total = entries.reduce((sum, entry) => sum + entry.file.size, 0);
  let read = 0;
  let percent = -1;
  const progress = () => {
    const fraction = total === 0 ? 1 : read / total;
    const whole = Math.floor(fraction * 100);
    if (whole === percent) return;
    percent = whole;
    onProgress?.(fraction);
  };

  const written: Written[] = [];
  for (const { path, file } of entries) {
    throwIfCancelled(signal);
    const lastModified = Number.isFinite(file.lastModified) ? file.lastModified : Date.now();
    const entry: Written = {
      name: encoder.encode(path),
      method: shouldDeflate(path, file.size) ? 8 : 0,
      stamp: dosDateTime(new Date(lastModified)),
      crc: 0,
      compressed: 0,
      size: 0,
      offset: out.written,
    };
    out.write(localHeader(entry));

    const source = file.stream().getReader();
    let register = CRC32_START;
    const counted = new ReadableStream<Uint8Array>({
      async pull(controller) {
        throwIfCancelled(signal);
        const { done, value } = await source.read();
        if (done) return controller.close();
        register = crc32Update(register, value);
        entry.size += value.length;
        read += value.length;
        progress();
        controller.enqueue(value);
      },
      cancel: (reason) => source.cancel(reason),
    });
    const data = (
      entry.method === 8
        ? counted.pipeThrough(new CompressionStream("deflate-raw") as unknown as TransformStream<Uint8Array, Uint8Array>)
        : counted
    ).getReader();
    try {
      for (;;) {
        const { done, value } = await data.read();
        if (done) break;
        out.write(value);
        entry.compressed += value.length;
      }
    } catch (error) {
      // Failures to cancel the two streams are ignored: the read's own failure is what is passed on.
      await data.cancel(error).catch(() => undefined);
      await source.cancel(error).catch(() => undefined);
      throw error;
    }
    entry.crc = crc32Final(register);
    out.write(descriptor(entry));
    written.push(entry);
  }

  const directoryOffset = out.written;
  for (const entry of written) out.write(centralHeader(entry));
  out.write(endRecord(written.length, out.written - directoryOffset, directoryOffset));
  if (total === 0) progress();
  return out.finish();
}
