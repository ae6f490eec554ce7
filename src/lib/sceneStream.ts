import { scenesApi } from "./api/scenes";
import { seg } from "./apiFetch";
import { streamUrl } from "./liveFetch";
import type { SceneDelta } from "./types";

export const REFETCH_DELAY_MS = 300;

export type SceneMessage = { kind: "delta"; delta: SceneDelta } | { kind: "notice" } | { kind: "other" };

const NOTICE_TYPES = new Set(["pulse", "delta", "snapshot"]);

export function classifySceneMessage(data: string): SceneMessage {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return { kind: "other" };
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return { kind: "other" };
  const message = parsed as Record<string, unknown>;
  if (message.v === 1) return { kind: "delta", delta: message as SceneDelta };
  if (typeof message.type === "string" && NOTICE_TYPES.has(message.type)) return { kind: "notice" };
  return { kind: "other" };
}

export type SceneFeedOptions = {
  sceneId: string;
  token: string;
  /** Read at the moment of use, so a newer head or callback is always the one taken. */
  latest: () => { head: string | null; onFetch: (delta: SceneDelta) => void };
  fetchChanges?: (sceneId: string, since?: string) => Promise<SceneDelta>;
};

/** Opens the scene's stream; answers the function that closes it. */
export function openSceneFeed({ sceneId, token, latest, fetchChanges = scenesApi.fetch }: SceneFeedOptions): () => void {
  const source = new EventSource(
    streamUrl(`/api/scenes/${seg(sceneId)}/fetch/stream`, { token, head: latest().head }),
  );
  let closed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let issued = 0;
  let delivered = 0;

  const refetch = async () => {
    const number = ++issued;
    let delta: SceneDelta;
    try {
      // Changes since a head the scene has moved past (a pushed delta or the page's own refetch
      // landed meanwhile) would lay older cells back over newer ones: ask again from the new head.
      let since: string | null;
      do {
        since = latest().head;
        delta = await fetchChanges(sceneId, since ?? undefined);
        if (closed) return;
      } while (latest().head !== since);
    } catch {
      return; // The next change notice tries again.
    }
    if (closed || number < delivered) return;
    delivered = number;
    latest().onFetch(delta);
  };

  source.onmessage = (event: MessageEvent<string>) => {
    const message = classifySceneMessage(event.data);
    if (message.kind === "delta") latest().onFetch(message.delta);
    else if (message.kind === "notice") {
      clearTimeout(timer);
      timer = setTimeout(() => void refetch(), REFETCH_DELAY_MS);
    }
  };

  return () => {
    closed = true;
    clearTimeout(timer);
    source.close();
  };
}
