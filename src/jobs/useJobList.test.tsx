import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { JobList } from "../lib/api";
import { toJobRow } from "../lib/records";
import type { Job } from "../lib/jobStatus";
import { useJobList, type JobFilter } from "./useJobList";

type Query = { sceneId: string; filter?: string | null; offset?: number; limit?: number };

/** A list operation whose answers the test gives by hand, in any order. */
function deferredList() {
  const calls: { query: Query; answer: (ids: string[], hasMore?: boolean) => Promise<void>; fail: (message: string) => Promise<void> }[] = [];
  const list = (query: Query) =>
    new Promise<JobList>((resolve, reject) => {
      calls.push({
        query,
        answer: async (ids, hasMore = false) => {
          await act(() => {
            resolve({ jobs: ids.map((id) => toJobRow({ id })), hasMore });
            return Promise.resolve();
          });
        },
        fail: async (message) => {
          await act(() => {
            reject(new Error(JSON.stringify({ error: message })));
            return Promise.resolve();
          });
        },
      });
    });
  return { list, calls };
}

const seed: Job[] = [
  { id: "seed_work", origin: "human" },
  { id: "seed_mcp", origin: "mcp" },
];

function mount(filter: JobFilter = "open") {
  const fake = deferredList();
  const hook = renderHook(({ tab }) => useJobList("scn_1", tab, true, seed, fake.list), { initialProps: { tab: filter } });
  const ids = () => hook.result.current.jobs.map((job) => job.id);
  return { ...fake, hook, ids };
}

describe("useJobList", () => {
  it("shows the scene's own work jobs at once on the Open tab and nothing on the others", () => {
    expect(mount("open").ids()).toEqual(["seed_work"]);
    expect(mount("done").ids()).toEqual([]);
  });

  it("asks for the first page of the tab and replaces the seed with it", async () => {
    const { calls, hook, ids } = mount();
    expect(calls[0].query).toEqual({ sceneId: "scn_1", filter: "open", limit: 50, offset: 0 });
    expect(hook.result.current.loading).toBe(true);
    await calls[0].answer(["a", "b"], true);
    expect(ids()).toEqual(["a", "b"]);
    expect(hook.result.current).toMatchObject({ hasMore: true, loading: false, error: null });
  });

  it("never mixes two tabs when the tab changes while a page loads", async () => {
    const { calls, hook, ids } = mount();
    hook.rerender({ tab: "done" });
    expect(ids()).toEqual([]);
    await calls[1].answer(["done_1"]);
    await calls[0].answer(["open_1"]);
    expect(ids()).toEqual(["done_1"]);
    expect(hook.result.current.loading).toBe(false);
  });

  it("appends the next page without repeating a row, and a refresh during it wins", async () => {
    const { calls, hook, ids } = mount();
    await calls[0].answer(["a", "b"], true);
    act(() => hook.result.current.loadMore());
    expect(calls[1].query.offset).toBe(2);
    act(() => hook.result.current.loadMore());
    expect(calls).toHaveLength(2);
    await calls[1].answer(["b", "c"], false);
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(hook.result.current.hasMore).toBe(false);

    act(() => hook.result.current.loadMore());
    act(() => hook.result.current.refresh());
    expect(calls[3].query.offset).toBe(0);
    await calls[3].answer(["z"], true);
    await calls[2].answer(["late"], false);
    expect(ids()).toEqual(["z"]);
    expect(hook.result.current.hasMore).toBe(true);
  });

  it("shows the service's error text, keeps the rows, and clears the error when the next load starts", async () => {
    const { calls, hook, ids } = mount();
    await calls[0].answer(["a"], true);
    act(() => hook.result.current.loadMore());
    await calls[1].fail("db down");
    expect(hook.result.current.error).toBe("db down");
    expect(hook.result.current.hasMore).toBe(true);
    act(() => hook.result.current.loadMore());
    expect(hook.result.current.error).toBeNull();
    expect(ids()).toEqual(["a"]);
  });
});
