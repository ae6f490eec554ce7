import { useEffect, useState } from "react";
import { countdownDelay, countdownText } from "./time";

/** The countdown to `at` (ms since 1970), kept current at its cadence; none without a time. */
export function useCountdown(at: number | null): string | null {
  const [, setTicks] = useState(0);
  useEffect(() => {
    if (at === null) return;
    // Ticks keep to the times they were due, not to when the page last drew: a late draw would
    // otherwise push every later tick back until the count jumps a second.
    let due = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      const now = Date.now();
      do due += countdownDelay(at, due);
      while (due <= now);
      timer = setTimeout(() => {
        setTicks((n) => n + 1);
        if (due < at) schedule();
      }, due - now);
    };
    schedule();
    return () => clearTimeout(timer);
  }, [at]);
  // Read at every draw, so the text is the one for the moment it shows.
  return at === null ? null : countdownText(at, Date.now());
}
