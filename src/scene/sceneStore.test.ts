import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase, setSessionToken } from "../lib/server";
import { deferred, jsonResponse, requestUrl } from "../lib/testSupport";
import type { Cell, SceneDelta } from "../lib/types";
import { SceneStore } from "./sceneStore";

// The races between the scene's refetches, its stream's pushes and the page's own edits. Each case
// is one order of events the service and the person can produce; the scene shown at the end, and
// what was asked of the service, must be what the service holds plus the edits still on their way.

const SCENE = "/api/scenes/scn_launch/fetch";
const brief: Cell = { id: "ast_brief", type: "tovrel/note", name: "Launch brief", layer_slug: null, view_config: { widget_size: 4, widget_rows: 2 } };
const docs: Cell = { id: "ast_docs", type: "tovrel/repository", name: "acme/docs", view_config: { widget_size: 4, widget_rows: 2 } };
const job = (status: string) => ({ id: "job_1", title: "Count the invites", status });
const delta = (head: string, extra: Partial<SceneDelta> = {}): SceneDelta => ({ kind: "delta", head, assets: { changed: [], removed: [] }, ...extra });
const refusal = (status: number, error: string) => new Response(JSON.stringify({ error }), { status });

/** Answers per "METHOD path", handed out in order; an answer may be a promise the case settles. */
let plans: Map<string, unknown[]>;
let asked: string[];

function plan(key: string, ...answers: unknown[]): void {
  plans.set(key, [...(plans.get(key) ?? []), ...answers]);
}

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  setSessionToken("T");
  plans = new Map();
  asked = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = new URL(requestUrl(input));
      const key = `${init.method ?? "GET"} ${url.pathname}`;
      asked.push(key + url.search);
      const answer = plans.get(key)?.shift();
      if (answer === undefined) return Promise.reject(new Error(`nothing planned for ${key}`));
      return Promise.resolve(answer).then((value) => (value instanceof Response ? value : jsonResponse(value)));
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

/** A store that has shown the service's scene at h1: one cell, one running job. */
async function startedStore(): Promise<SceneStore> {
  plan(`GET ${SCENE}`, { kind: "snapshot", head: "h1", scene: { name: "Launch plan" }, assets: { changed: [brief], removed: [] }, jobs: [job("running")] });
  const store = new SceneStore("scn_launch");
  store.start();
  await vi.waitFor(() => expect(store.getState().fetched).toBe(true));
  asked = [];
  return store;
}

const shown = (store: SceneStore) => store.getState().snapshot!;
const statusOf = (store: SceneStore) => (shown(store).jobs?.[0] as { status?: string } | undefined)?.status;
const layerOf = (store: SceneStore, id: string) => shown(store).assets.find((c) => c.id === id)?.layer_slug;
const fetchesAsked = () => asked.filter((a) => a.startsWith(`GET ${SCENE}`)).map((a) => a.slice(`GET ${SCENE}`.length));
const waitForAsked = (count: number) => vi.waitFor(() => expect(fetchesAsked()).toHaveLength(count));

type Race = [name: string, run: (store: SceneStore) => Promise<void>];

const races: Race[] = [
  [
    // Guarded by the refetch asking again while the stream's push count moved.
    "a push during a refetch: the pushed change stays and the refetch asks again from its head",
    async (store) => {
      const late = deferred<unknown>();
      plan(`GET ${SCENE}`, late.promise, delta("h2"));
      const refetched = store.refetch();
      store.push(delta("h2", { jobs: [job("completed")] }));
      expect(statusOf(store)).toBe("completed");
      // The refetch's answer was made before the job ended.
      late.resolve(delta("h1b", { jobs: [job("running")] }));
      await refetched;

      expect(statusOf(store)).toBe("completed");
      expect(shown(store).state_hash).toBe("h2");
      expect(fetchesAsked()).toEqual(["?since=h1", "?since=h2"]);
    },
  ],
  [
    // Guarded by the push merging over the scene shown (the edit stays on screen) and into the
    // cache over what the service said, not over the unconfirmed edit.
    "a refused change after a push: the push keeps the change on screen, the refusal puts back the service's",
    async (store) => {
      const answer = deferred<unknown>();
      plan("POST /api/scenes/scn_launch/assets/ast_brief/layer", answer.promise);
      plan(`GET ${SCENE}`, delta("h2"));
      const moved = store.moveLayer(brief, "mine");
      expect(layerOf(store, "ast_brief")).toBe("private-mine");
      store.push(delta("h2", { jobs: [job("completed")] }));
      expect(layerOf(store, "ast_brief")).toBe("private-mine");

      answer.resolve(refusal(403, "Only owners move cells"));
      await moved;
      expect(fetchesAsked()).toEqual(["?since=h2"]);
      expect(layerOf(store, "ast_brief")).toBeNull();
      expect(statusOf(store)).toBe("completed");
    },
  ],
  [
    // Guarded by the refetch asking again after the push, and by a placed cell the stream already
    // brought being kept as it is rather than added twice.
    "a drop during a refetch: the cell the stream brought first is kept once, in its place",
    async (store) => {
      const late = deferred<unknown>();
      plan(`GET ${SCENE}`, late.promise, delta("h2"));
      plan("PUT /api/scenes/scn_launch/assets/reorder", { ok: true });
      // The add panel asks for the scene when its add answers; the stream tells of the cell first.
      const refetched = store.refetch();
      store.push(delta("h2", { assets: { changed: [docs], removed: [] } }));
      // The grid worked out its order before the cell came.
      store.place(docs, 0, ["ast_brief"]);
      expect(shown(store).assets.map((c) => [c.id, c.view_config?.sort_order])).toEqual([
        ["ast_brief", 1],
        ["ast_docs", 0],
      ]);

      late.resolve(delta("h1b"));
      await refetched;
      expect(shown(store).assets.map((c) => c.id)).toEqual(["ast_brief", "ast_docs"]);
      expect(shown(store).state_hash).toBe("h2");
      expect(fetchesAsked()).toEqual(["?since=h1", "?since=h2"]);
    },
  ],
];

describe("the scene store's races", () => {
  it.each(races)("%s", async (_name, run) => {
    const store = await startedStore();
    try {
      await run(store);
    } finally {
      store.stop();
    }
  });
});

describe("the scene store", () => {
  it("sends a cell's display changes one request at a time and puts back the last accepted on a refusal", async () => {
    const store = await startedStore();
    const first = deferred<unknown>();
    plan("PUT /api/scenes/scn_launch/assets/ast_brief", first.promise, refusal(409, "Changed elsewhere"));
    store.setViewConfig(brief, (viewConfig) => ({ ...viewConfig, hide_title: true }));
    await vi.waitFor(() => expect(asked).toHaveLength(1));
    store.setViewConfig(brief, (viewConfig) => ({ ...viewConfig, interactive: true }));
    expect(shown(store).assets[0].view_config).toMatchObject({ hide_title: true, interactive: true });
    expect(asked).toHaveLength(1);

    first.resolve({ ok: true });
    await vi.waitFor(() => expect(store.getState().error).toBe("Changed elsewhere"));
    expect(shown(store).assets[0].view_config).toEqual({ widget_size: 4, widget_rows: 2, hide_title: true });
  });

  it("drops answers that arrive after it stopped", async () => {
    const store = await startedStore();
    const late = deferred<unknown>();
    plan(`GET ${SCENE}`, late.promise);
    const refetched = store.refetch();
    store.stop();
    late.resolve(delta("h9", { jobs: [job("completed")] }));
    await refetched;
    expect(shown(store).state_hash).toBe("h1");
    await waitForAsked(1);
  });
});
