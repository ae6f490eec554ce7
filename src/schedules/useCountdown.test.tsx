import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCountdown } from "./useCountdown";

const NOW = Date.parse("2026-06-15T12:00:00Z");

function Countdown({ at }: { at: number }) {
  return <span>{useCountdown(at)}</span>;
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** Every timer fires `lateness` ms after it was due, as on a busy machine. */
function makeTimersLate(lateness: number) {
  const onTime = globalThis.setTimeout;
  vi.spyOn(globalThis, "setTimeout").mockImplementation((run, delay) => onTime(run, (delay ?? 0) + lateness));
}

describe("useCountdown", () => {
  // The page draws when it looks, up to `lookEvery` ms after a timer fired, as a busy browser does:
  // every text must still be the one for the moment it is drawn. Timers that fire late must not
  // add their lateness up either.
  it.each([
    ["entering its last 150 seconds at a minute's tick, drawn late", 160_500, 59_000, 0, 400, ["in 2m", "in 100s", "in 99s", "in 98s", "in 97s", "in 96s", "in 95s"]],
    ["within its last 150 seconds from the start, drawn late", 100_500, 0, 0, 400, ["in 100s", "in 99s", "in 98s", "in 97s", "in 96s", "in 95s", "in 94s"]],
    ["within its last 150 seconds, every timer 300 ms late", 100_500, 0, 300, 100, ["in 100s", "in 99s", "in 98s", "in 97s", "in 96s", "in 95s", "in 94s"]],
  ])("%s, it tells every second in turn", async (_case, away, before, lateness, lookEvery, expected) => {
    vi.useFakeTimers({ now: NOW });
    makeTimersLate(lateness);
    const { container } = render(<Countdown at={NOW + away} />);
    await act(() => vi.advanceTimersByTime(before));
    const seen = [container.textContent];
    for (let looked = 0; looked < 6_400; looked += lookEvery) {
      await act(() => vi.advanceTimersByTime(lookEvery));
      if (seen.at(-1) !== container.textContent) seen.push(container.textContent);
    }
    expect(seen).toEqual(expected);
  });
});
