// The state both recorders keep: what is shown, the running session, and a generation that every
// start, cancel and unmount moves on, so work that finds it moved lets go of what it holds.
import { useCallback, useEffect, useRef, useState } from "react";
import { endSession, type RecordingSession } from "./media";

export function useRecordingCore<S extends string, Session extends RecordingSession>() {
  const [state, setState] = useState<S | "idle">("idle");
  const [duration, setDuration] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const session = useRef<Session | null>(null);
  const generation = useRef(0);
  const stateRef = useRef<S | "idle">("idle");

  const enter = useCallback((next: S | "idle") => {
    stateRef.current = next;
    setState(next);
  }, []);

  const release = useCallback((discard = false) => {
    const current = session.current;
    session.current = null;
    endSession(current, discard);
  }, []);

  /** A new start: what ran before is dropped, and the generation this start owns. */
  const begin = useCallback(() => {
    const mine = ++generation.current;
    release(true);
    setError(null);
    setDuration(0);
    return mine;
  }, [release]);

  // Also cancels a start still waiting for its device, which is then released as it arrives.
  const cancel = useCallback(() => {
    generation.current += 1;
    release(true);
    setDuration(0);
    setError(null);
    enter("idle");
  }, [enter, release]);

  useEffect(
    () => () => {
      generation.current += 1;
      release(true);
    },
    [release],
  );

  return { state, duration, setDuration, error, setError, session, generation, stateRef, enter, release, begin, cancel };
}
