// The two event streams: a scene's changes and the signed-in user's membership news.
import type { Context } from "hono";
import { streamSSE, type SSEStreamingApi } from "hono/streaming";
import type { Store } from "./store.ts";

export type PushMode = "delta" | "notice" | "none";

const KEEP_ALIVE_MS = 15_000;

interface SceneSubscriber {
  userId: string;
  // The head this connection was last brought to; deltas are computed from it.
  head: string | null;
  send: (message: object) => void;
}

export class StreamHub {
  private readonly scenes = new Map<string, Set<SceneSubscriber>>();
  private readonly users = new Map<string, Set<(message: object) => void>>();
  private mode: PushMode = "delta";

  constructor(private readonly store: () => Store) {}

  // Wires the hub to a (new) store; called at start and after every test reset.
  attach(store: Store): void {
    store.onSceneChange((sceneId) => this.sceneChanged(sceneId));
    store.onMembershipChange((userId) => this.tellUser(userId, { type: "memberships" }));
  }

  withMode<T>(mode: PushMode, run: () => T): T {
    const before = this.mode;
    this.mode = mode;
    try {
      return run();
    } finally {
      this.mode = before;
    }
  }

  tellEveryone(message: object): void {
    for (const userId of this.users.keys()) this.tellUser(userId, message);
  }

  openCount(): { scenes: number; users: number } {
    let scenes = 0;
    let users = 0;
    for (const set of this.scenes.values()) scenes += set.size;
    for (const set of this.users.values()) users += set.size;
    return { scenes, users };
  }

  sceneStream(c: Context, userId: string, sceneId: string, head: string | null): Response {
    return streamSSE(c, async (stream) => {
      const subscriber: SceneSubscriber = { userId, head, send: sender(stream) };
      add(this.scenes, sceneId, subscriber);
      stream.onAbort(() => remove(this.scenes, sceneId, subscriber));
      if (head && head !== this.store().head(sceneId)) this.catchUp(sceneId, subscriber);
      else subscriber.head = this.store().head(sceneId);
      await keepAlive(stream);
      remove(this.scenes, sceneId, subscriber);
    });
  }

  userStream(c: Context, userId: string): Response {
    return streamSSE(c, async (stream) => {
      const send = sender(stream);
      add(this.users, userId, send);
      stream.onAbort(() => remove(this.users, userId, send));
      send({ type: "hello" });
      await keepAlive(stream);
      remove(this.users, userId, send);
    });
  }

  private sceneChanged(sceneId: string): void {
    if (this.mode === "none") return;
    for (const subscriber of this.scenes.get(sceneId) ?? []) {
      if (this.mode === "notice") subscriber.send({ type: "delta" });
      else this.catchUp(sceneId, subscriber);
    }
  }

  private catchUp(sceneId: string, subscriber: SceneSubscriber): void {
    const delta = this.store().fetch(subscriber.userId, sceneId, subscriber.head);
    if (subscriber.head && delta.kind === "snapshot") subscriber.send({ type: "snapshot" });
    else subscriber.send({ ...delta, v: 1 });
    subscriber.head = delta.head;
  }

  private tellUser(userId: string, message: object): void {
    for (const send of this.users.get(userId) ?? []) send(message);
  }
}

function sender(stream: SSEStreamingApi) {
  return (message: object) => {
    if (!stream.aborted && !stream.closed) void stream.writeSSE({ data: JSON.stringify(message) }).catch(() => {});
  };
}

async function keepAlive(stream: SSEStreamingApi): Promise<void> {
  while (!stream.aborted && !stream.closed) {
    await stream.sleep(KEEP_ALIVE_MS);
    if (!stream.aborted && !stream.closed) await stream.write(": keep-alive\n\n").catch(() => {});
  }
}

function add<T>(map: Map<string, Set<T>>, key: string, value: T): void {
  let set = map.get(key);
  if (!set) map.set(key, (set = new Set()));
  set.add(value);
}

function remove<T>(map: Map<string, Set<T>>, key: string, value: T): void {
  const set = map.get(key);
  if (!set) return;
  set.delete(value);
  if (!set.size) map.delete(key);
}
