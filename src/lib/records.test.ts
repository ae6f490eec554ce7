import { describe, expect, it } from "vitest";
import { intervalToCron, scheduleToSubscription, toJobRow, cellFields, jobTab } from "./records";
import { jobListQuery } from "./api/scenes";

describe("intervalToCron", () => {
  it.each([
    ["one day", 86_400, "0 0 */1 * *"],
    ["31 days", 2_678_400, "0 0 */31 * *"],
    ["32 days falls back", 32 * 86_400, "0 9 * * *"],
    ["two hours", 7_200, "0 */2 * * *"],
    ["a day and an hour", 90_000, "0 9 * * *"],
    ["five minutes", 300, "*/5 * * * *"],
    ["90 seconds", 90, "0 9 * * *"],
    ["zero", 0, "0 9 * * *"],
    ["negative", -5, "0 9 * * *"],
    ["not a number", "soon", "0 9 * * *"],
    ["numeric text", "3600", "0 */1 * * *"],
    ["infinite", Infinity, "0 9 * * *"],
  ])("%s", (_name, seconds, cron) => {
    expect(intervalToCron(seconds)).toBe(cron);
  });
});

describe("scheduleToSubscription", () => {
  it("prefers a cron whenever one is given, even blank, and keeps only filled spec keys", () => {
    expect(scheduleToSubscription("p", { cron: " ", interval_seconds: 3600 })).toEqual({
      stream: "timer: ",
      run: { prompt: "p", schedule: { interval_seconds: 3600 } },
      enabled: true,
    });
    expect(scheduleToSubscription("p", { cron: null, interval_seconds: 7200, anchors: [], enabled: false })).toEqual({
      stream: "timer:0 */2 * * *",
      run: { prompt: "p", schedule: { interval_seconds: 7200 } },
      enabled: false,
    });
    expect(scheduleToSubscription("p", { cron: " 0 8 * * 1 ", anchors: ["a"], run_as: "u" })).toEqual({
      stream: "timer: 0 8 * * 1 ",
      run: { prompt: "p", schedule: { cron: "0 8 * * 1", anchors: ["a"], run_as: "u" } },
      enabled: true,
    });
    expect(scheduleToSubscription("p", {}).run).toEqual({ prompt: "p" });
  });
});

describe("toJobRow", () => {
  it("fills defaults for a sparse item", () => {
    expect(toJobRow({ id: 7, callCount: 0, messageCount: 3 })).toEqual({
      id: "7",
      title: null,
      status: "completed",
      run_status: null,
      origin: "human",
      created_at: "",
      message_count: 3,
      agent_name: null,
      agent_icon: null,
      agent_color: null,
      user_name: null,
      user_username: null,
      user_avatar_url: null,
      parent_job_id: null,
    });
  });

  it("maps camel-case keys and treats values of the wrong type as absent", () => {
    const row = toJobRow({
      id: "j1",
      title: 5,
      status: "running",
      runStatus: "awaiting_approval",
      origin: "schedule",
      createdAt: "2026-01-01",
      updatedAt: "2026-01-02",
      callCount: 4,
      messageCount: 9,
      assetIds: ["ast_1"],
      agentName: "Ada",
      parentJobId: null,
    });
    expect(row).toMatchObject({
      id: "j1",
      title: null,
      status: "running",
      run_status: "awaiting_approval",
      origin: "schedule",
      created_at: "2026-01-01",
      updated_at: "2026-01-02",
      message_count: 4,
      asset_ids: ["ast_1"],
      agent_name: "Ada",
      parent_job_id: null,
    });
    expect(toJobRow({ id: 1, assetIds: "x" })).not.toHaveProperty("asset_ids");
    expect(toJobRow({ id: 1 })).not.toHaveProperty("updated_at");
  });

  it.each([
    ["all four", { isDone: true, isArchived: false, layerId: "private-u1", userId: "u1" }, { is_done: true, is_archived: false, layer_id: "private-u1", user_id: "u1" }],
    ["none", {}, {}],
    ["wrong types", { isDone: "yes", isArchived: 1, layerId: 3, userId: null }, {}],
  ])("carries the menu's done, archived, layer and author keys: %s", (_name, item, keys) => {
    const row = toJobRow({ id: "j", ...item });
    for (const key of ["is_done", "is_archived", "layer_id", "user_id"]) {
      if (key in keys) expect(row).toHaveProperty(key, keys[key as keyof typeof keys]);
      else expect(row).not.toHaveProperty(key);
    }
  });
});

describe("small record helpers", () => {
  it("reads a cell's fields from an object, JSON text or nothing", () => {
    expect(cellFields({ fields: '{"a":1}' })).toEqual({ a: 1 });
    expect(cellFields({ fields: "not json" })).toEqual({});
    expect(cellFields({ fields: "" })).toEqual({});
    expect(cellFields({ fields: null })).toEqual({});
    expect(cellFields({ fields: { b: 2 } })).toEqual({ b: 2 });
  });

  it("sorts job origins into tabs", () => {
    expect([jobTab("schedule"), jobTab("mcp"), jobTab("system"), jobTab("human"), jobTab(null)]).toEqual([
      "runs",
      "activity",
      "activity",
      "work",
      "work",
    ]);
  });

  it.each([
    ["no filter", { sceneId: "s" }, "scene_id=s&limit=50&offset=0"],
    ["runs filter", { sceneId: "s", filter: "runs" }, "scene_id=s&origin=schedule&limit=50&offset=0"],
    ["other filter", { sceneId: "s", filter: "open", limit: 10, offset: 20 }, "scene_id=s&filter=open&limit=10&offset=20"],
    [
      "origin replaces the runs origin in place",
      { sceneId: "s", filter: "runs", origin: "mcp" },
      "scene_id=s&origin=mcp&limit=50&offset=0",
    ],
  ])("job list query: %s", (_name, query, expected) => {
    expect(jobListQuery(query)).toBe(expected);
  });
});
