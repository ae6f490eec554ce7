import { useEffect, useState } from "react";

const COPIED_MS = 1_200;

/**
 * Copies text and reports "copied" for `ms` when the clipboard took it; a refusal calls
 * `onRefused` (silent without one).
 */
export function useCopied(ms: number = COPIED_MS, onRefused?: () => void): [boolean, (text: string) => void] {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), ms);
    return () => clearTimeout(timer);
  }, [copied, ms]);
  const copy = (text: string) => {
    const refused = () => onRefused?.();
    if (!navigator.clipboard) return refused();
    navigator.clipboard.writeText(text).then(() => setCopied(true), refused);
  };
  return [copied, copy];
}
