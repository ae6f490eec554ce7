// @vitest-environment node
import { describe, expect, it } from "vitest";
import { wavFile } from "./wav";

async function read(blob: Blob) {
  const bytes = await blob.arrayBuffer();
  const view = new DataView(bytes);
  const ascii = (at: number) => String.fromCharCode(...new Uint8Array(bytes, at, 4));
  return {
    bytes,
    fields: {
      riff: ascii(0),
      riffSize: view.getUint32(4, true),
      wave: ascii(8),
      fmt: ascii(12),
      fmtSize: view.getUint32(16, true),
      format: view.getUint16(20, true),
      channels: view.getUint16(22, true),
      rate: view.getUint32(24, true),
      byteRate: view.getUint32(28, true),
      blockAlign: view.getUint16(32, true),
      bits: view.getUint16(34, true),
      data: ascii(36),
      dataSize: view.getUint32(40, true),
    },
    samples: Array.from({ length: (bytes.byteLength - 44) / 2 }, (_, i) => view.getInt16(44 + i * 2, true)),
  };
}

describe("wavFile", () => {
  it.each([
    ["16 kHz", 16_000],
    ["48 kHz", 48_000],
  ])("writes a mono 16-bit PCM header for %s whose lengths cover the blocks", async (_label, rate) => {
    const blocks = [new Int16Array([1, 2, 3]).buffer, new Int16Array([4]).buffer];
    const file = wavFile(blocks, rate);
    expect(file.type).toBe("audio/wav");
    const { bytes, fields } = await read(file);
    expect(bytes.byteLength).toBe(44 + 8);
    expect(fields).toEqual({
      riff: "RIFF",
      riffSize: 36 + 8,
      wave: "WAVE",
      fmt: "fmt ",
      fmtSize: 16,
      format: 1,
      channels: 1,
      rate,
      byteRate: rate * 2,
      blockAlign: 2,
      bits: 16,
      data: "data",
      dataSize: 8,
    });
  });

  it("keeps a known short signal, in order and little-endian, across blocks", async () => {
    const signal = [0, 12_000, 32_767, -32_768, -1, 256];
    const file = wavFile([new Int16Array(signal.slice(0, 4)).buffer, new Int16Array(0).buffer, new Int16Array(signal.slice(4)).buffer], 16_000);
    const { bytes, samples } = await read(file);
    expect(samples).toEqual(signal);
    // 256 is stored low byte first.
    expect(Array.from(new Uint8Array(bytes, 44 + 10, 2))).toEqual([0x00, 0x01]);
  });
});
