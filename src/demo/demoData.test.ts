import { describe, expect, it } from "vitest";
import { cellSizeOf } from "../cells/cellSize";
import { cellFields } from "../lib/records";
import { demoScene, emptyDemoScene } from "./demoData";

describe("demo data", () => {
  const now = Date.parse("2026-05-04T10:00:00Z");
  const scene = demoScene(now);
  const jobs = scene.jobs as { id: string; parent_job_id?: string; origin?: string; created_at: string; status: string; run_status?: string | null }[];

  it("has the cells of each kind at their sizes, and a description counted from them", () => {
    expect(scene.assets).toHaveLength(15);
    const sizes = scene.assets.map((cell) => cellSizeOf(cell));
    expect(sizes.filter((s) => s === "icon")).toHaveLength(6);
    expect(sizes.filter((s) => s === "large")).toHaveLength(1);
    expect(sizes.filter((s) => s === "small")).toHaveLength(4);
    expect(scene.description).toBe("15 cells, 3 open, 2 awaiting approval");
    expect(scene.scenes).toHaveLength(9);
    expect(scene.members).toHaveLength(1);
  });

  it("names the first schedule's cell by its job, whose runs are the three scheduled jobs", () => {
    const [first, second] = scene.assets.filter((cell) => cell.type === "tovrel/schedule");
    const runs = jobs.filter((job) => job.origin === "schedule");
    expect(runs).toHaveLength(3);
    expect(new Set(runs.map((job) => job.parent_job_id))).toEqual(new Set([first.external_id]));
    expect(first.id).toBe(`ast_schedule_${runs[0].parent_job_id}`);
    expect(cellFields(first)).toMatchObject({ enabled: true, next_run_at: new Date(now + 92_000).toISOString() });
    expect(String(cellFields(first).cron)).toMatch(/^TZ=\S+ 0 9 \* \* 1-5$/);
    expect(cellFields(second)).toMatchObject({ enabled: false, interval_seconds: 3600, next_run_at: null, current_status: "failing" });
    expect(runs.map((job) => (now - Date.parse(job.created_at)) / 60_000)).toEqual([480, 1920, 3360]);
  });

  it("has no cell the demo could only show with the service", () => {
    const framed = scene.assets.filter((cell) => ["tovrel/webview", "webview", "tovrel/table"].includes(cell.type) || cell.widget_data?.type === "web");
    expect(framed).toEqual([]);
  });

  it("the empty scene has nothing in it", () => {
    expect(emptyDemoScene()).toMatchObject({ id: "scn_demo_empty", name: "My Ideas", description: "A fresh scene with nothing yet.", assets: [], jobs: [], scenes: [] });
  });
});
