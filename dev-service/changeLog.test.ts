// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ChangeLog } from "./changeLog.ts";

describe("ChangeLog", () => {
  it("answers the net changes since a known head", () => {
    const log = new ChangeLog("e1");
    const start = log.head;
    log.record({ changed: ["a", "b"] });
    const middle = log.head;
    log.record({ removed: ["a"] });
    log.record({ changed: ["c"], scene: true });

    expect(log.since(start)).toEqual({ changed: ["b", "c"], removed: ["a"], scene: true });
    expect(log.since(middle)).toEqual({ changed: ["c"], removed: ["a"], scene: true });
    expect(log.since(log.head)).toEqual({ changed: [], removed: [], scene: false });
  });

  it("treats a cell removed and then added again as changed", () => {
    const log = new ChangeLog("e1");
    const start = log.head;
    log.record({ removed: ["a"] });
    log.record({ changed: ["a"] });
    expect(log.since(start)).toEqual({ changed: ["a"], removed: [], scene: false });
  });

  it("does not know heads of another epoch, foreign heads, or heads dropped off the end", () => {
    const log = new ChangeLog("e1", 2);
    const other = new ChangeLog("e2");
    const start = log.head;
    expect(log.since(other.head)).toBeNull();
    expect(log.since("anything")).toBeNull();

    log.record({ changed: ["a"] });
    const first = log.head;
    log.record({ changed: ["b"] });
    log.record({ changed: ["c"] });
    expect(log.since(start)).toBeNull();
    // The oldest head still known is the one the first kept entry follows.
    expect(log.since(first)).toEqual({ changed: ["b", "c"], removed: [], scene: false });
  });

  it("gives every change a new head", () => {
    const log = new ChangeLog("e1");
    const heads = new Set([log.head]);
    for (let i = 0; i < 50; i++) heads.add(log.record({ changed: ["x"] }));
    expect(heads.size).toBe(51);
  });
});
