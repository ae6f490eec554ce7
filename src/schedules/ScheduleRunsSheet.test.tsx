import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase } from "../lib/server";
import { jsonResponse, requestUrl, scriptedFetch } from "../lib/testSupport";
import type { Cell } from "../lib/types";
import type { Job } from "../lib/jobStatus";
import { ScheduleRunsSheet, runState } from "./ScheduleRunsSheet";

const asset = (fields: Record<string, unknown> = {}, id = "sub_1"): Cell => ({
  id: `ast_${id}`,
  type: "tovrel/schedule",
  name: "Standup",
  external_id: id,
  fields: { schedule_summary: "Every day at 09:30", ...fields },
});
const noop = () => {};
const props = { jobs: [] as Job[], onClose: noop, onSelectJob: noop, onTogglePause: noop, onTrigger: noop };
const ago = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

beforeEach(() => setServerBase("http://svc"));
afterEach(() => vi.unstubAllGlobals());

describe("runState", () => {
  it.each([
    [{ status: "running" }, "running"],
    [{ status: "pending", run_status: "streaming" }, "running"],
    [{ status: "failed" }, "failed"],
    [{ status: "cancelled" }, "failed"],
    [{ status: "completed" }, "done"],
    [{}, "done"],
  ])("%j is %s", (run, kind) => {
    expect(runState({ id: "r", ...run }).kind).toBe(kind);
  });
});

describe("ScheduleRunsSheet", () => {
  it("lists the schedule's runs with their marks, titles and ages, and opens the one chosen", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() =>
        Promise.resolve(
          jsonResponse({
            jobs: [
              { id: "r1", title: "Standup", status: "running", created_at: ago(0) },
              { id: "r2", prompt: "Post it", status: "failed", created_at: ago(90) },
              { id: "r3", status: "completed", created_at: ago(3 * 1440) },
            ],
          }),
        ),
      ),
    );
    const onSelectJob = vi.fn();
    render(<ScheduleRunsSheet {...props} asset={asset({ next_run_at: new Date(Date.now() + 3 * 3600_000 + 30_000).toISOString() })} onSelectJob={onSelectJob} />);
    expect(screen.getByText("Every day at 09:30 · next in 3h 0m")).toBeInTheDocument();
    await screen.findByText("Post it");
    const runs = [...document.querySelectorAll<HTMLElement>(".schedule-run")];
    expect(runs.map((run) => [run.className, run.textContent])).toEqual([
      ["schedule-run running", "◌Standupjust now"],
      ["schedule-run failed", "✕Post it1h ago"],
      ["schedule-run done", "✓Run3d ago"],
    ]);
    await userEvent.click(runs[1]);
    expect(onSelectJob).toHaveBeenCalledWith("r2");
  });

  it("reloads when the scene's open jobs change, not when only a finished job does", async () => {
    const { fetch, calls } = scriptedFetch();
    vi.stubGlobal("fetch", fetch);
    const running: Job[] = [{ id: "j1", status: "running" }];
    const { rerender } = render(<ScheduleRunsSheet {...props} asset={asset({ enabled: false })} jobs={running} />);
    expect(screen.getByText("Every day at 09:30 · Paused")).toBeInTheDocument();
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    calls[0].resolve(jsonResponse({}));
    expect(await screen.findByText("No runs yet")).toBeInTheDocument();
    expect(requestUrl(calls[0].url)).toBe("http://svc/api/subscriptions/sub_1/runs");
    rerender(<ScheduleRunsSheet {...props} asset={asset({ enabled: false })} jobs={[...running, { id: "old", status: "completed" }]} />);
    expect(calls).toHaveLength(1);
    rerender(<ScheduleRunsSheet {...props} asset={asset({ enabled: false })} jobs={[{ id: "j1", status: "completed" }]} />);
    await waitFor(() => expect(calls).toHaveLength(2));
    calls[1].resolve(jsonResponse({ jobs: [] }));
  });

  it("drops a load that ends after the sheet moved to another schedule", async () => {
    const { fetch, calls } = scriptedFetch();
    vi.stubGlobal("fetch", fetch);
    const { rerender } = render(<ScheduleRunsSheet {...props} asset={asset({}, "sub_a")} />);
    rerender(<ScheduleRunsSheet {...props} asset={asset({}, "sub_b")} />);
    await waitFor(() => expect(calls).toHaveLength(2));
    calls[1].resolve(jsonResponse({ jobs: [{ id: "mine", title: "Second" }] }));
    await screen.findByText("Second");
    calls[0].resolve(jsonResponse({ jobs: [{ id: "stale", title: "First" }] }));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText("First")).toBeNull();
  });

  it("its header buttons pause or resume and run now", async () => {
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(jsonResponse({ error: "nope" }, { status: 500 }))));
    const onTogglePause = vi.fn();
    const onTrigger = vi.fn();
    render(<ScheduleRunsSheet {...props} asset={asset({}, "sub_c")} onTogglePause={onTogglePause} onTrigger={onTrigger} />);
    await userEvent.click(screen.getByRole("button", { name: "Pause" }));
    await userEvent.click(screen.getByRole("button", { name: "Run Now" }));
    expect([onTogglePause.mock.calls.length, onTrigger.mock.calls.length]).toEqual([1, 1]);
    expect(await screen.findByText("No runs yet")).toBeInTheDocument();
  });
});
