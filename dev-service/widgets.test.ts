// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { serviceCaller } from "./testClient.ts";

describe("cell widgets", () => {
  it("answers a note, a table with its row count, 404 for an unknown cell, and 401 without a bearer", async () => {
    const call = serviceCaller();
    expect((await call("GET", "/api/assets/ast_brief/widget")).body.widget_data).toMatchObject({
      type: "document",
      title: "Launch brief",
      content: expect.stringContaining("Ship the new site") as unknown,
    });
    expect((await call("GET", "/api/assets/ast_milestones/widget")).body.widget_data).toMatchObject({ type: "table", total_rows: 2, rows: [["Copy final", "Ada", "Mon"], ["Site live", "Dev", "Fri"]] });
    expect(await call("GET", "/api/assets/ast_nope/widget")).toEqual({ status: 404, body: { error: "cell not found" } });
    const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent" });
    expect((await app.request("http://127.0.0.1/api/assets/ast_brief/widget")).status).toBe(401);
  });

  it.each([
    [
      "a calendar answers its events as stored",
      "ast_release_week",
      {
        type: "calendar",
        events: [
          { title: "Copy review", start_date: "2031-03-03T10:00:00", end_date: "2031-03-03T11:00:00", location: "Studio" },
          { title: "Press call", start_date: "2031-03-04T15:30:00" },
          { title: "Site goes live", start_date: "2031-03-07", is_all_day: true },
        ],
      },
    ],
    ["a web cell answers its outside address", "ast_live_site", { type: "web", url: "https://acme-works.example/" }],
  ])("%s", async (_, id, widget) => {
    expect((await serviceCaller()("GET", `/api/assets/${id}/widget`)).body).toEqual({ widget_data: widget });
  });

  it("a test can put other data in place, or none", async () => {
    const call = serviceCaller();
    expect((await call("POST", "/__test/widget", { assetId: "ast_brief", widget_data: { type: "metric", value: 3 } })).status).toBe(200);
    expect((await call("GET", "/api/assets/ast_brief/widget")).body).toEqual({ widget_data: { type: "metric", value: 3 } });
    await call("POST", "/__test/widget", { assetId: "ast_brief", widget_data: null });
    expect((await call("GET", "/api/assets/ast_brief/widget")).body).toEqual({ widget_data: null });
    expect((await call("POST", "/__test/widget", { assetId: "ast_brief", delayMs: -1 })).status).toBe(400);
  });

  it("queues a named turn script and refuses an unknown name", async () => {
    const call = serviceCaller();
    expect((await call("POST", "/__test/agent", { script: "cells-turn" })).body).toEqual({ queued: 1 });
    expect((await call("POST", "/__test/agent", { script: "nope" })).status).toBe(400);
  });
});
