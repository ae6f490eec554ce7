import { useEffect, useState } from "react";
import { countdownDelay, countdownText } from "./time";

/** The countdown to `at` (ms since 1970), kept current at its cadence; none without a time. */
export function useCountdown(at: number | null): string | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (at === null) return;
    const timer = setTimeout(() => setNow(Date.now()), countdownDelay(at, Date.now()));
    return () => clearTimeout(timer);
  }, [at, now]);
  return at === null ? null : countdownText(at, now);
}
