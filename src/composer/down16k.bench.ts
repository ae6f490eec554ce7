// The capture processor's cost per 128-frame render quantum. The audio thread has 2.67 ms per
// quantum at 48 kHz; the processor should take under 1 % of it (26.7 µs).
import { bench, describe } from "vitest";
import { Down16k } from "./down16k";

function quanta(rate: number): Float32Array[] {
  return Array.from({ length: 64 }, (_, q) =>
    Float32Array.from({ length: 128 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * 440 * (q * 128 + i)) / rate)),
  );
}

describe("down16k: one 128-frame quantum (budget 2.67 ms; 1 % is 0.0267 ms)", () => {
  for (const rate of [48_000, 44_100, 16_000, 8_000]) {
    const input = quanta(rate);
    const down = new Down16k(rate, () => {});
    let next = 0;
    bench(`${rate} Hz`, () => {
      down.push(input[next]);
      next = (next + 1) % input.length;
    });
  }
});
