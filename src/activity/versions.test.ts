import { afterEach, describe, expect, it, vi } from "vitest";
import { jsonResponse } from "../lib/testSupport";
import {
  clusterRuns,
  isBackgroundRefresh,
  restoreLayersFor,
  undoLayers,
  versionPath,
  versionsFetch,
  VERSION_GONE,
  type Version,
} from "./versions";

const api = { serverBaseUrl: "http://svc", authToken: "tok" };

afterEach(() => vi.unstubAllGlobals());

describe("versionsFetch", () => {
  it("sends the bearer, and a content type only with a body", async () => {
    const fetch = vi.fn(() => Promise.resolve(jsonResponse({ ok: true })));
    vi.stubGlobal("fetch", fetch);
    await versionsFetch(api, "/api/x");
    await versionsFetch(api, "/api/y", { method: "POST", body: "{}" });
    expect(fetch.mock.calls.map((call) => [(call as unknown[])[0], ((call as unknown[])[1] as RequestInit).headers])).toEqual([
      ["http://svc/api/x", { Authorization: "Bearer tok" }],
      ["http://svc/api/y", { Authorization: "Bearer tok", "Content-Type": "application/json" }],
    ]);
  });

  it.each([
    ["a read of a version no longer kept", undefined, 404, { error: "gone" }, VERSION_GONE],
    ["a restore of an unknown version", "POST", 404, { error: "unknown ref" }, "unknown ref"],
    ["a failure without words", undefined, 500, "not json", "Failed (500)"],
  ])("fails %s with the right words", async (_, method, status, body, message) => {
    vi.stubGlobal("fetch", () =>
      Promise.resolve(new Response(typeof body === "string" ? body : JSON.stringify(body), { status })),
    );
    await expect(versionsFetch(api, "/api/x", method ? { method, body: "{}" } : {})).rejects.toThrow(message);
  });

  it.each(["", ".", ".."])("never builds a path for the reference %j", (ref) => {
    expect(() => versionPath("cell", ref)).toThrow();
    expect(() => versionPath(ref, "v1")).toThrow();
  });

  it("encodes ids and references as one segment", () => {
    expect(versionPath("a/b", "v 1?x")).toBe("/api/assets/a%2Fb/versions/v%201%3Fx");
  });
});

describe("restoreLayersFor", () => {
  it.each([
    ["Changed the FORMULA", ["fn"]],
    ["rewrote its script and data", ["fn"]],
    ["new data came in", ["value"]],
    ["set a value", ["value"]],
    ["redrew the view", ["html"]],
  ])("%s → %j", (message, layers) => {
    expect(restoreLayersFor(message)).toEqual(layers);
  });
});

describe("undoLayers", () => {
  const side = (fields: Record<string, unknown>) => ({ fields });
  it.each([
    ["no before side", null, side({ html: "<p>b</p>" }), []],
    ["a changed view", side({ html: "<p>a</p>" }), side({ html: "<p>b</p>" }), ["html"]],
    ["an empty earlier view", side({ html: "" }), side({ html: "<p>b</p>" }), []],
    ["a changed formula wins over the value", side({ fn: "=1", data: 1 }), side({ fn: "=2", data: 2 }), ["fn"]],
    ["an unchanged formula hides a changed value", side({ fn: "=1", data: 1 }), side({ fn: "=1", data: 2 }), []],
    ["a changed value", side({ data: { a: 1 } }), side({ data: { a: 2 } }), ["value"]],
    ["view and value", side({ html: "x", data: 1 }), side({ html: "y", data: 2 }), ["html", "value"]],
  ])("%s", (_, before, after, layers) => {
    expect(undoLayers(before, after)).toEqual(layers);
  });
});

const version = (over: Partial<Version>): Version => ({
  ref: "r",
  time: "2026-12-01T00:00:00Z",
  message: "edit",
  actor: "u1",
  has_content: true,
  job_id: null,
  ...over,
});

describe("background refreshes and runs", () => {
  it.each([
    [{ actor: "system", message: " 3 widgets enriched " }, true],
    [{ actor: "system", message: "1 Widget ENRICHED" }, true],
    [{ actor: "system", message: "3 widgets enriched", job_id: "j" }, false],
    [{ actor: "u1", message: "3 widgets enriched" }, false],
    [{ actor: "system", message: "widgets enriched" }, false],
  ])("%j is background: %s", (over, expected) => {
    expect(isBackgroundRefresh(version(over))).toBe(expected);
  });

  it("groups A, A, B, A into three runs with their authors and first version's facts", () => {
    const runs = clusterRuns([
      version({ ref: "1", job_id: "A", job_title: "Tidy", actor_name: "Ann", job_cost: 0.5, job_status: "running" }),
      version({ ref: "2", job_id: "A", actor_name: "Bo" }),
      version({ ref: "3", job_id: "B" }),
      version({ ref: "4", job_id: "A", actor_name: "Ann" }),
      version({ ref: "5" }),
    ]);
    expect(runs.map((run) => [run.jobId, run.title, run.versions.length, run.authors])).toEqual([
      ["A", "Tidy", 2, ["Ann", "Bo"]],
      ["B", "Untitled run", 1, []],
      ["A", "Untitled run", 1, ["Ann"]],
      [null, "Direct edits", 1, []],
    ]);
    expect([runs[0].status, runs[0].cost]).toEqual(["running", 0.5]);
  });
});
