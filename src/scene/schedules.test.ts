import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { newRunPulses, scheduleBeingEdited } from "./schedules";

describe("new runs of schedules", () => {
  const job = (id: string, parent_job_id: string | null = null) => ({ id, parent_job_id });
  it("the first list only records what is there", () => {
    const first = newRunPulses(null, [job("j1"), job("r1", "sub_a")]);
    expect(first.pulse).toEqual([]);
    expect([...first.seen]).toEqual(["j1", "r1"]);
  });

  it("pulses the schedule of each run not seen before, once per schedule", () => {
    const seen = new Set(["j1", "r1"]);
    const next = newRunPulses(seen, [job("j1"), job("r1", "sub_a"), job("r2", "sub_a"), job("r3", "sub_a"), job("r4", "sub_b"), job("j2")]);
    expect(next.pulse).toEqual(["ast_schedule_sub_a", "ast_schedule_sub_b"]);
    expect(newRunPulses(next.seen, [job("r2", "sub_a")]).pulse).toEqual([]);
  });
});

describe("editing a schedule", () => {
  const schedule = (fields: Record<string, unknown>, external_id: string | null = "sub_1"): Cell => ({ id: "ast_s", type: "tovrel/schedule", name: "Digest", external_id, fields });
  it("reads the subscription from the cell's fields", () => {
    expect(scheduleBeingEdited(schedule({ prompt: "Sum up", cron: "0 9 * * 1", enabled: false, anchors: [{ asset_id: "a" }], run_as: "usr_1" }))).toEqual({
      jobId: "sub_1",
      title: "Digest",
      prompt: "Sum up",
      schedule: { cron: "0 9 * * 1", enabled: false, anchors: [{ asset_id: "a" }], run_as: "usr_1" },
    });
  });

  it("fills what is missing or of the wrong kind", () => {
    expect(scheduleBeingEdited(schedule({ prompt: 3, interval_seconds: 3600, anchors: "x" }))).toEqual({
      jobId: "sub_1",
      title: "Digest",
      prompt: "",
      schedule: { interval_seconds: 3600, enabled: true },
    });
  });

  it("cannot edit a schedule without its subscription", () => {
    expect(scheduleBeingEdited(schedule({}, null))).toBeNull();
  });
});
