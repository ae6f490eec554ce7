import { useEffect, useMemo, useState } from "react";
import { liveToken, readPublicScene, type PublicScene } from "./publicScene";
import { serviceFetch } from "../lib/server";

export const REFRESH_QUIET_MS = 500;
export const REFRESH_AT_LEAST_MS = 5000;

export type LiveStream = { onmessage: (() => void) | null; onopen: (() => void) | null; close: () => void };

export type LiveDeps = {
  openStream: (url: string) => LiveStream;
  /** The answer's text, or null for a failed or non-2xx answer. */
  readText: (url: string, signal: AbortSignal) => Promise<string | null>;
};

const browserDeps: LiveDeps = {
  openStream: (url) => {
    const source = new EventSource(url);
    const stream: LiveStream = { onmessage: null, onopen: null, close: () => source.close() };
    source.onmessage = () => stream.onmessage?.();
    source.onopen = () => stream.onopen?.();
    return stream;
  },
  readText: async (url, signal) => {
    // The viewer's own credentials never go with a published page's data.
    const answer = await serviceFetch(url, { cache: "no-store", credentials: "omit", signal });
    return answer.ok ? answer.text() : null;
  },
};

/** The page's own address asking for its data as JSON. */
function jsonAddress(): string {
  const url = new URL(window.location.href);
  url.searchParams.set("format", "json");
  url.hash = "";
  return url.toString();
}

/**
 * A live published scene: every change the stream announces reloads the page's data once things
 * go quiet (and at least every few seconds during a long burst). Only data for the same scene
 * replaces what is shown; an unchanged answer changes nothing.
 */
export function useLivePublicScene(initial: unknown, deps: LiveDeps = browserDeps): PublicScene | null {
  const first = useMemo(() => readPublicScene(initial), [initial]);
  const [data, setData] = useState<PublicScene | null>(first);
  const sceneId = first?.id ?? null;
  // Whether the page follows changes is decided by the data it was served with.
  const live = first?.live === true;

  useEffect(() => {
    if (!live || !sceneId) return;
    const token = liveToken(window.location.pathname);
    if (!token) return;
    let lastText = JSON.stringify(initial);
    let timer: ReturnType<typeof setTimeout> | null = null;
    let waitingSince: number | null = null;
    let reading: AbortController | null = null;
    let opened = false;

    const refresh = async () => {
      timer = null;
      waitingSince = null;
      reading?.abort();
      const controller = new AbortController();
      reading = controller;
      let body: string | null;
      try {
        body = await deps.readText(jsonAddress(), controller.signal);
      } catch {
        return;
      }
      if (controller.signal.aborted || body === null || body === lastText) return;
      let parsed: unknown;
      try {
        parsed = JSON.parse(body);
      } catch {
        return;
      }
      const next = readPublicScene(parsed);
      if (!next || next.id !== sceneId) return;
      lastText = body;
      setData(next);
    };

    const schedule = () => {
      const now = Date.now();
      waitingSince ??= now;
      if (timer !== null) clearTimeout(timer);
      const wait = Math.min(REFRESH_QUIET_MS, Math.max(0, waitingSince + REFRESH_AT_LEAST_MS - now));
      timer = setTimeout(() => void refresh(), wait);
    };

    const stream = deps.openStream(`/api/scenes/${encodeURIComponent(sceneId)}/stream?token=${encodeURIComponent(token)}`);
    stream.onmessage = schedule;
    stream.onopen = () => {
      // A reconnect may have missed changes while the stream was down.
      if (opened) schedule();
      opened = true;
    };
    return () => {
      stream.close();
      if (timer !== null) clearTimeout(timer);
      reading?.abort();
    };
  }, [live, sceneId, initial, deps]);

  return data;
}
