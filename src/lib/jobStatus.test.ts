import { describe, expect, it } from "vitest";
import { jobAge, jobBadge, jobIsOpen, sessionAge } from "./jobStatus";

describe("jobBadge", () => {
  it.each([
    ["device wait outranks running", { blocked_on: "device", status: "running" }, "needs", "Needs your device"],
    ["approval", { blocked_on: "approval" }, "needs", "Needs you · approve"],
    ["question", { blocked_on: "question" }, "needs", "Needs you · answer"],
    ["sign in", { blocked_on: "sign_in" }, "needs", "Needs you · sign in"],
    ["send", { blocked_on: "send" }, "needs", "Needs you · send"],
    ["unknown reason reads as approval", { blocked_on: "toString" }, "needs", "Needs you · approve"],
    ["pending run without a reason", { run_status: "pending" }, "needs", "Needs you · approve"],
    ["awaiting approval", { run_status: "awaiting_approval", status: "running" }, "needs", "Needs you · approve"],
    ["running status", { status: "running" }, "run", "Running"],
    ["running run status", { status: "pending", run_status: "running" }, "run", "Running"],
    ["failed", { status: "failed" }, "fail", "Failed"],
    ["cancelled", { status: "cancelled" }, "fail", "Cancelled"],
    ["succeeded", { status: "succeeded" }, "done", "Done"],
    ["idle open job", { status: "idle" }, "done", "Done"],
    ["nothing known", {}, "done", "Done"],
  ])("%s", (_name, job, kind, label) => {
    expect(jobBadge(job)).toEqual({ kind, label });
  });

  it("counts an idle job as open although its badge reads Done", () => {
    expect(jobIsOpen({ status: "idle" })).toBe(true);
    expect(jobIsOpen({})).toBe(true);
    for (const status of ["completed", "failed", "cancelled", "done", "succeeded"]) expect(jobIsOpen({ status })).toBe(false);
  });
});

describe("ages", () => {
  const now = Date.parse("2026-06-15T12:00:00Z");
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();

  it.each([
    ["unreadable", "soon", ""],
    ["missing", undefined, ""],
    ["59 seconds", ago(59), "59s"],
    ["60 seconds", ago(60), "1m"],
    ["59 minutes 59 seconds", ago(3599), "59m"],
    ["60 minutes", ago(3600), "1h"],
    ["6 days 23 hours", ago(6 * 86_400 + 23 * 3600), "6d"],
  ])("jobAge of %s", (_name, time, text) => {
    expect(jobAge(time, now)).toBe(text);
  });

  it("jobAge turns into a local date from 7 days, with the year only for another year", () => {
    const weekAgo = jobAge(ago(7 * 86_400), now);
    expect(weekAgo).toBe(new Date(now - 7 * 86_400_000).toLocaleDateString(undefined, { month: "short", day: "numeric" }));
    expect(weekAgo).not.toMatch(/2026/);
    expect(jobAge("2024-03-02T12:00:00Z", now)).toMatch(/2024/);
  });

  it.each([
    ["missing", null, ""],
    ["in the future", ago(-600), "0m"],
    ["89 seconds", ago(89), "1m"],
    ["90 seconds", ago(90), "2m"],
    ["90 minutes", ago(5400), "2h"],
    ["23 hours 29 minutes", ago(23 * 3600 + 29 * 60), "23h"],
    ["36 hours", ago(36 * 3600), "2d"],
  ])("sessionAge of %s", (_name, time, text) => {
    expect(sessionAge(time, now)).toBe(text);
  });
});
