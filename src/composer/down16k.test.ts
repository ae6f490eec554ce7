// @vitest-environment node
import { describe, expect, it } from "vitest";
import { BLOCK_SAMPLES, Down16k } from "./down16k";

// One second of a sine at `hz`, fed as the audio thread does: 128-sample quanta.
function feedSecond(down: Down16k, rate: number, hz: number, amplitude = 0.5): void {
  const quantum = new Float32Array(128);
  for (let at = 0; at < rate; at += 128) {
    for (let i = 0; i < 128; i++) quantum[i] = amplitude * Math.sin((2 * Math.PI * hz * (at + i)) / rate);
    down.push(quantum.subarray(0, Math.min(128, rate - at)));
  }
}

function collect(rate: number) {
  const blocks: Int16Array[] = [];
  const down = new Down16k(rate, (block) => blocks.push(block));
  return { down, blocks };
}

function zeroCrossingHz(samples: Int16Array): number {
  let crossings = 0;
  for (let i = 1; i < samples.length; i++) if (samples[i - 1] < 0 !== samples[i] < 0) crossings++;
  return crossings / 2 / (samples.length / 16_000);
}

describe("Down16k", () => {
  it.each([48_000, 44_100, 16_000, 8_000])("turns %i Hz into 16,000 samples a second in 1,600-sample blocks, keeping pitch", (rate) => {
    const { down, blocks } = collect(rate);
    for (let second = 0; second < 3; second++) feedSecond(down, rate, 440);
    // Three seconds make 30 whole blocks; the odd sample left by rounding stays pending.
    expect(blocks.length).toBe(30);
    for (const block of blocks) expect(block.length).toBe(BLOCK_SAMPLES);
    const all = new Int16Array(blocks.length * BLOCK_SAMPLES);
    blocks.forEach((block, i) => all.set(block, i * BLOCK_SAMPLES));
    expect(Math.abs(zeroCrossingHz(all) - 440)).toBeLessThan(5);
  });

  it.each([48_000, 44_100, 16_000, 8_000])("counts 16,000 ±1 samples per second at %i Hz over a long run", (rate) => {
    let samples = 0;
    const down = new Down16k(rate, (block) => (samples += block.length));
    const second = new Float32Array(rate);
    for (let s = 0; s < 60; s++) down.push(second);
    expect(Math.abs(samples / 60 - 16_000)).toBeLessThanOrEqual(1);
  });

  it.each([
    ["48 kHz averages each three", 48_000, [0.3, 0.6, 0.9], [0.6]],
    ["44.1 kHz averages two or three", 44_100, [0.1, 0.2, 0.3, 0.4, 0.5, 0.6], [0.2, 0.5]],
    ["16 kHz passes through", 16_000, [0.25, -0.25], [0.25, -0.25]],
    ["8 kHz repeats each sample", 8_000, [0.5, -0.5], [0.5, 0.5, -0.5, -0.5]],
  ])("%s", (_name, rate, input, expected) => {
    const { down, blocks } = collect(rate);
    const padded = new Float32Array(Math.ceil((BLOCK_SAMPLES * rate) / 16_000) + 8);
    padded.set(input);
    down.push(padded);
    expect(Array.from(blocks[0].subarray(0, expected.length))).toEqual(expected.map((v) => Math.round(v * 32_767)));
  });

  it.each([
    [2, 32_767],
    [1, 32_767],
    [-1, -32_767],
    [-3, -32_768],
  ])("clamps %f to %i", (value, sample) => {
    const { down, blocks } = collect(16_000);
    down.push(new Float32Array(BLOCK_SAMPLES).fill(value));
    expect(new Set(blocks[0])).toEqual(new Set([sample]));
  });

  it("sends zeros while muted and sound again once unmuted, without a gap", () => {
    const { down, blocks } = collect(48_000);
    feedSecond(down, 48_000, 440);
    down.muted = true;
    feedSecond(down, 48_000, 440);
    down.muted = false;
    feedSecond(down, 48_000, 440);
    expect(blocks.length).toBe(30);
    const loud = (block: Int16Array) => block.some((v) => Math.abs(v) > 1000);
    expect(blocks.map(loud)).toEqual([...Array<boolean>(10).fill(true), ...Array<boolean>(10).fill(false), ...Array<boolean>(10).fill(true)]);
    for (const block of blocks.slice(10, 20)) expect(block.every((v) => v === 0)).toBe(true);
  });

  it("skips a quantum without a first channel and hands over a fresh block each time", () => {
    const { down, blocks } = collect(16_000);
    down.push(undefined);
    down.push(new Float32Array(BLOCK_SAMPLES * 2).fill(0.5));
    expect(blocks.length).toBe(2);
    expect(blocks[0]).not.toBe(blocks[1]);
    expect(blocks[0].buffer).not.toBe(blocks[1].buffer);
  });

  it("a flush hands over the samples of the unfinished block once, and the next block starts afresh", () => {
    const { down, blocks } = collect(16_000);
    down.push(new Float32Array(BLOCK_SAMPLES + 3).fill(0.25));
    const tail = down.flush();
    expect([blocks.length, Array.from(tail)]).toEqual([1, [8192, 8192, 8192]]);
    expect(down.flush().length).toBe(0);
    down.push(new Float32Array(BLOCK_SAMPLES).fill(-0.25));
    expect(blocks.length).toBe(2);
    expect(new Set(blocks[1])).toEqual(new Set([-8192]));
  });
});
