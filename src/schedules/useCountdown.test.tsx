import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCountdown } from "./useCountdown";

const NOW = Date.parse("2026-06-15T12:00:00Z");

function Countdown({ at }: { at: number }) {
  return <span>{useCountdown(at)}</span>;
}

afterEach(() => vi.useRealTimers());

describe("useCountdown", () => {
  // Each look comes 400 ms after the last, so the page draws up to 400 ms after a timer fired, as a
  // busy browser does: every text must still be the one for the moment it is drawn.
  it.each([
    ["entering its last 150 seconds at a minute's tick", 160_500, 59_000, ["in 2m", "in 100s", "in 99s", "in 98s", "in 97s", "in 96s", "in 95s"]],
    ["within its last 150 seconds from the start", 100_500, 0, ["in 100s", "in 99s", "in 98s", "in 97s", "in 96s", "in 95s", "in 94s"]],
  ])("%s, it tells every second in turn", async (_case, away, before, expected) => {
    vi.useFakeTimers({ now: NOW });
    const { container } = render(<Countdown at={NOW + away} />);
    await act(() => vi.advanceTimersByTime(before));
    const seen = [container.textContent];
    for (let look = 0; look < 16; look += 1) {
      await act(() => vi.advanceTimersByTime(400));
      if (seen.at(-1) !== container.textContent) seen.push(container.textContent);
    }
    expect(seen).toEqual(expected);
  });
});
