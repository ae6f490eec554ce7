// A WAV file of signed 16-bit mono samples: the 44-byte header and the samples as they are.

const HEADER_BYTES = 44;

/** The blocks (each a buffer of 16-bit samples) as one WAV file of `rate` samples a second. */
export function wavFile(blocks: readonly ArrayBuffer[], rate: number): Blob {
  const dataBytes = blocks.reduce((sum, block) => sum + block.byteLength, 0);
  const header = new DataView(new ArrayBuffer(HEADER_BYTES));
  const ascii = (at: number, text: string) => [...text].forEach((ch, i) => header.setUint8(at + i, ch.charCodeAt(0)));
  ascii(0, "RIFF");
  header.setUint32(4, HEADER_BYTES - 8 + dataBytes, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  header.setUint32(16, 16, true); // size of the format chunk
  header.setUint16(20, 1, true); // integer PCM
  header.setUint16(22, 1, true); // one channel
  header.setUint32(24, rate, true);
  header.setUint32(28, rate * 2, true); // bytes a second
  header.setUint16(32, 2, true); // bytes a frame
  header.setUint16(34, 16, true); // bits a sample
  ascii(36, "data");
  header.setUint32(40, dataBytes, true);
  // Typed arrays hold the platform's byte order, which is little-endian wherever a webview runs,
  // as WAV's is.
  return new Blob([header.buffer, ...blocks], { type: "audio/wav" });
}
