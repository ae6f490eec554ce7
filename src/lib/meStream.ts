import { useEffect, useLayoutEffect, useRef } from "react";
import { streamUrl } from "./liveFetch";
import { getSessionToken } from "./server";
import { usePageVisible } from "./usePageVisible";

export const RECONNECT_BASE_MS = 1_000;
export const RECONNECT_CAP_MS = 30_000;

/** The wait before reconnect number n (0-based) since the last "hello". */
export const reconnectDelay = (n: number): number => Math.min(RECONNECT_CAP_MS, RECONNECT_BASE_MS * 2 ** n);

export type MeFeedOptions = {
  onChange: () => void;
  /** Outlives one connection: whether a "hello" was seen while the caller is mounted. */
  memory: { helloSeen: boolean };
};

/**
 * Keeps the user's stream open, reconnecting with back-off after errors. A "hello" after an
 * earlier one means the client may have missed changes while disconnected, so it reloads.
 */
export function openMeFeed({ onChange, memory }: MeFeedOptions): () => void {
  let source: EventSource | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let closed = false;
  let reconnects = 0;

  const connect = () => {
    const token = getSessionToken();
    if (closed || !token) return;
    const stream = new EventSource(streamUrl("/api/me/stream", { token }));
    source = stream;
    stream.onmessage = (event: MessageEvent<string>) => {
      let type: unknown;
      try {
        type = (JSON.parse(event.data) as { type?: unknown } | null)?.type;
      } catch {
        return;
      }
      if (type === "hello") {
        reconnects = 0;
        if (memory.helloSeen) onChange();
        memory.helloSeen = true;
      } else if (type === "memberships") {
        memory.helloSeen = true;
        onChange();
      }
    };
    stream.onerror = () => {
      stream.close();
      if (source === stream) source = null;
      if (closed) return;
      timer = setTimeout(connect, reconnectDelay(reconnects++));
    };
  };

  connect();
  return () => {
    closed = true;
    clearTimeout(timer);
    source?.close();
  };
}

export function useMeStream(onChange: () => void): void {
  const visible = usePageVisible();
  const latest = useRef(onChange);
  const memory = useRef({ helloSeen: false });
  useLayoutEffect(() => {
    latest.current = onChange;
  });

  useEffect(() => {
    if (!visible) return;
    return openMeFeed({ onChange: () => latest.current(), memory: memory.current });
  }, [visible]);
}
