import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase, setSessionToken } from "../lib/server";
import { deferred, FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";
import { useSceneSnapshot } from "./useSceneSnapshot";

const job = (status: string) => ({ id: "job_1", title: "Count the invites", status });
const delta = (head: string, status: string, kind = "delta") => ({ kind, head, assets: { changed: [], removed: [] }, jobs: [job(status)] });

let asked: string[];
let answers: Promise<unknown>[];

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  setSessionToken("T");
  asked = [];
  answers = [];
  FakeEventSource.instances = [];
  vi.stubGlobal("EventSource", FakeEventSource);
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => {
      const url = new URL(requestUrl(input));
      asked.push(url.search);
      const answer = answers.shift() ?? Promise.reject(new Error(`nothing planned for ${url.search}`));
      return answer.then((body) => jsonResponse(body));
    }),
  );
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const statusOf = (snapshot: { jobs?: unknown[] } | null) => (snapshot?.jobs?.[0] as { status?: string } | undefined)?.status;

describe("the scene snapshot", () => {
  it("keeps a change the stream brings while a refetch waits, and asks again from the head it left", async () => {
    answers.push(Promise.resolve(delta("h1", "running", "snapshot")));
    const { result } = renderHook(() => useSceneSnapshot("scn_launch", undefined));
    await waitFor(() => expect(FakeEventSource.open()).toHaveLength(1));
    expect(statusOf(result.current.snapshot)).toBe("running");

    // The refetch's answer was made before the job ended; the stream brings the end first.
    const late = deferred<unknown>();
    answers.push(late.promise, Promise.resolve({ kind: "delta", head: "h2", assets: { changed: [], removed: [] } }));
    let refetched!: Promise<void>;
    act(() => void (refetched = result.current.refetchScene()));
    act(() => FakeEventSource.open()[0].emit({ ...delta("h2", "completed"), v: 1 }));
    expect(statusOf(result.current.snapshot)).toBe("completed");
    await act(async () => {
      late.resolve(delta("h1b", "running"));
      await refetched;
    });

    expect(statusOf(result.current.snapshot)).toBe("completed");
    expect(result.current.snapshot?.state_hash).toBe("h2");
    expect(asked.slice(1)).toEqual(["?since=h1", "?since=h2"]);
  });

  it("keeps a local change out of the cache when the stream pushes on top of it, so a refetch after its failure puts back the service's", async () => {
    answers.push(Promise.resolve(delta("h1", "running", "snapshot")));
    const { result } = renderHook(() => useSceneSnapshot("scn_launch", undefined));
    await waitFor(() => expect(FakeEventSource.open()).toHaveLength(1));

    // The page shows its edit at once; the service has not confirmed it when another change comes.
    act(() => result.current.setSnapshot((current) => ({ ...current, jobs: [job("cancelled")] })));
    act(() => FakeEventSource.open()[0].emit({ v: 1, kind: "delta", head: "h2", assets: { changed: [], removed: [] } }));
    expect(statusOf(result.current.snapshot)).toBe("cancelled");

    // The edit is refused; the refetch brings nothing new since h2.
    answers.push(Promise.resolve({ kind: "delta", head: "h2", assets: { changed: [], removed: [] } }));
    await act(() => result.current.refetchScene({ keepError: true }));
    expect(statusOf(result.current.snapshot)).toBe("running");
  });
});
