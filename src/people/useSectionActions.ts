import { useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";

/**
 * One action at a time per section: starting one sets its key and clears the error; success
 * reloads the section; the key is cleared only by the call that set it.
 */
export function useSectionActions(reload: () => void) {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const calls = useRef(0);
  async function run(key: string, call: () => Promise<unknown>) {
    const mine = ++calls.current;
    setBusy(key);
    setError(null);
    try {
      await call();
      reload();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      if (calls.current === mine) setBusy(null);
    }
  }
  return { busy, error, setError, run };
}

export const COPY_REFUSED = "Couldn't copy. Select the link and copy it by hand.";
export const COPIED_MS = 1_600;
