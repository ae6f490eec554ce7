import { describe, expect, it, vi } from "vitest";
import { createRootsStore, type RootsSources } from "./rootsStore";
import { deferred } from "./testSupport";
import type { Arrival, Scene } from "./types";

const world = (id: string) => ({ id, name: id, parent_id: null }) as Scene;
const arrival = (scene_id: string, world_id = scene_id) => ({ scene_id, world_id }) as Arrival;

function sources(overrides: Partial<RootsSources> = {}) {
  let now = 10_000;
  const s = {
    listRoots: vi.fn(() => Promise.resolve([world("w1")])),
    refreshWorlds: vi.fn(() => Promise.resolve([world("w2")])),
    listArrivals: vi.fn(() => Promise.resolve([] as Arrival[])),
    markArrivalSeen: vi.fn(() => Promise.resolve({})),
    now: () => now,
    ...overrides,
  };
  return { s, advance: (ms: number) => (now += ms) };
}

describe("roots store", () => {
  it("asks for the worlds first, then recomputed worlds, throttled to one refresh in 5 s unless forced", async () => {
    const { s, advance } = sources();
    const store = createRootsStore(s);
    expect(store.getState()).toEqual({ roots: null, arrivals: null });
    await expect(store.refresh()).resolves.toEqual([world("w1")]);
    advance(4_999);
    await expect(store.refresh()).resolves.toBeNull();
    expect(s.refreshWorlds).not.toHaveBeenCalled();
    await expect(store.refresh({ force: true })).resolves.toEqual([world("w2")]);
    advance(5_000);
    await store.refresh();
    expect(s.listRoots).toHaveBeenCalledTimes(1);
    expect(s.refreshWorlds).toHaveBeenCalledTimes(2);
    expect(store.getState().roots).toEqual([world("w2")]);
  });

  it("keeps the answer of the load started last", async () => {
    const first = deferred<Scene[]>();
    const second = deferred<Scene[]>();
    const { s } = sources({ listRoots: () => first.promise, refreshWorlds: () => second.promise });
    const store = createRootsStore(s);
    const a = store.refresh({ force: true });
    const b = store.refresh({ force: true });
    second.resolve([world("new")]);
    await b;
    first.resolve([world("old")]);
    await expect(a).resolves.toEqual([world("old")]);
    expect(store.getState().roots).toEqual([world("new")]);
  });

  it("lets a direct set win over a load still in flight", async () => {
    const pending = deferred<Scene[]>();
    const { s } = sources({ listRoots: () => pending.promise });
    const store = createRootsStore(s);
    const load = store.refresh();
    store.patchRoots([world("optimistic")]);
    pending.resolve([world("stale")]);
    await load;
    expect(store.getState().roots).toEqual([world("optimistic")]);
  });

  it("passes a worlds failure to the caller and ignores an arrivals failure", async () => {
    const { s } = sources({
      listRoots: () => Promise.reject(new Error("down")),
      listArrivals: () => Promise.reject(new Error("also down")),
    });
    const store = createRootsStore(s);
    await expect(store.refresh()).rejects.toThrow("down");
    expect(store.getState().arrivals).toBeNull();
  });

  it("removes seen arrivals at once and reloads them when the mark fails", async () => {
    const markArrivalSeen = vi.fn((_id: string): Promise<unknown> => Promise.resolve({}));
    const { s } = sources({
      listArrivals: vi.fn(() => Promise.resolve([arrival("scn_a", "w1"), arrival("w1"), arrival("scn_b", "w2")])),
      markArrivalSeen,
    });
    const store = createRootsStore(s);
    await store.refresh();
    await vi.waitFor(() => expect(store.getState().arrivals).toHaveLength(3));
    const seen = store.markSeen("w1");
    expect(store.getState().arrivals).toEqual([arrival("scn_b", "w2")]);
    await seen;
    expect(markArrivalSeen).toHaveBeenCalledWith("w1");

    markArrivalSeen.mockRejectedValueOnce(new Error("down"));
    await store.markSeen("scn_b");
    expect(store.getState().arrivals).toHaveLength(3);
  });
});
