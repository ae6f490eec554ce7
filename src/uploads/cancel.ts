// The one text for an upload that the person stopped.

export const CANCELLED = "Upload cancelled";

export function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new Error(CANCELLED);
}
