import { afterEach, describe, expect, it } from "vitest";
import type { ChatMessage, ToolCall } from "./records";
import {
  dayLabel,
  fileKind,
  fileName,
  foldedFailures,
  groupRepeats,
  jsonText,
  stepDuration,
  supersededFailures,
  TOOL_PROVIDER_PREFIXES,
  webUrl,
} from "./listHelpers";

describe("dayLabel", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  // Local times in New York around the 2026 clock changes (8 March forward, 1 November back).
  it.each([
    ["same day", "2026-03-09T23:30:00-04:00", "2026-03-09T00:10:00-04:00", "Today"],
    ["the day before across the spring change (23 hours)", "2026-03-09T00:30:00-04:00", "2026-03-08T00:10:00-05:00", "Yesterday"],
    ["two days back across the spring change", "2026-03-09T00:30:00-04:00", "2026-03-07T23:50:00-05:00", "March 7"],
    ["the day before across the autumn change (25 hours)", "2026-11-01T23:50:00-05:00", "2026-10-31T00:10:00-04:00", "Yesterday"],
    ["late last night is yesterday", "2026-06-02T00:05:00-04:00", "2026-06-01T23:55:00-04:00", "Yesterday"],
    ["another year shows the year", "2026-01-01T09:00:00-05:00", "2025-12-30T09:00:00-05:00", "December 30, 2025"],
    ["the future shows the date", "2026-06-01T09:00:00-04:00", "2026-06-03T09:00:00-04:00", "June 3"],
    ["a time that does not parse gives nothing", "2026-06-01T09:00:00-04:00", "not a time", ""],
  ])("%s", (_name, now, time, expected) => {
    process.env.TZ = "America/New_York";
    expect(dayLabel(time, new Date(now))).toBe(expected);
  });
});

describe("attachments", () => {
  it.each([
    ["https://f.example/a/Report.PDF?name=Q3%20Report.pdf", "other", "Q3 Report.pdf"],
    ["https://f.example/clip.MOV?sig=1", "video", "clip.MOV"],
    ["https://f.example/voice.mp3", "audio", "voice.mp3"],
    ["https://f.example/p/photo%20one.jpeg#frag", "image", "photo one.jpeg"],
    ["https://f.example/x.svg", "image", "x.svg"],
    ["https://f.example/bad%E0%A4%A.png", "image", "bad%E0%A4%A.png"],
    ["https://f.example/dir/", "other", "file"],
    ["https://f.example/song.mp3.txt", "other", "song.mp3.txt"],
    ["https://f.example/a.bin?x=.png", "other", "a.bin"],
  ])("%s is %s named %s", (url, kind, name) => {
    expect(fileKind(url)).toBe(kind);
    expect(fileName(url)).toBe(name);
  });

  it.each([
    ["https://f.example/a.png", "https://f.example/a.png"],
    ["http://f.example/a", "http://f.example/a"],
    ["javascript:alert(1)", null],
    ["data:image/png;base64,AAAA", null],
    ["file:///etc/passwd", null],
    ["/relative/a.png", null],
    ["", null],
  ])("webUrl(%s)", (url, expected) => {
    expect(webUrl(url)).toBe(expected);
  });
});

const call = (id: string, status: ToolCall["status"], extra: Partial<ToolCall> = {}): ToolCall => ({
  id,
  name: "search",
  input: { q: "a" },
  status,
  ...extra,
});
const early = (id: string) => call(id, "failed", { name: "run_program", error: "run_program failed before any tool operations ran: x" });
const assistant = (id: string, calls: ToolCall[]): ChatMessage => ({
  id,
  role: "assistant",
  parts: calls.map((tool) => ({ type: "tool", tool })),
});
const user = (id: string): ChatMessage => ({ id, role: "user", parts: [{ type: "text", text: "hi" }] });

describe("failures that later work superseded", () => {
  it.each<[string, ToolCall[], string[]]>([
    ["a failure that is the last call stays", [call("a", "completed"), call("b", "failed")], []],
    ["a failure followed by another call folds", [call("a", "failed"), call("b", "completed")], ["a"]],
    ["a program that never started folds even last", [call("a", "completed"), early("p")], ["p"]],
  ])("foldedFailures: %s", (_name, calls, ids) => {
    expect([...foldedFailures(calls)]).toEqual(ids);
  });

  it.each<[string, ChatMessage[], string[]]>([
    ["one message: its own folded failures", [user("u"), assistant("m", [call("a", "failed"), call("b", "completed")])], ["a"]],
    [
      "several messages: every failure before the last message, only early programs in it",
      [user("u"), assistant("m1", [call("a", "failed")]), assistant("m2", [call("b", "failed"), early("p"), call("c", "failed")])],
      ["a", "p"],
    ],
    [
      "a user message starts a new group",
      [user("u1"), assistant("m1", [call("a", "failed")]), user("u2"), assistant("m2", [call("b", "failed")])],
      [],
    ],
    [
      "messages without top-level calls do not count as members",
      [user("u"), assistant("m1", [call("a", "failed")]), assistant("m2", [call("s", "failed", { parentId: "a" })])],
      [],
    ],
  ])("supersededFailures: %s", (_name, messages, ids) => {
    expect([...supersededFailures(messages)].sort()).toEqual(ids);
  });
});

describe("groupRepeats", () => {
  it.each<[string, ToolCall[], [string, number][]]>([
    ["three identical completed calls make one group", [call("1", "completed"), call("2", "completed"), call("3", "completed")], [["1", 3]]],
    [
      "a failed call between them splits the groups",
      [call("1", "completed"), call("2", "failed"), call("3", "completed"), call("4", "completed")],
      [["1", 1], ["2", 1], ["3", 2]],
    ],
    ["a different input starts a group", [call("1", "completed"), call("2", "completed", { input: { q: "b" } })], [["1", 1], ["2", 1]]],
    ["a different name starts a group", [call("1", "completed"), call("2", "completed", { name: "fetch" })], [["1", 1], ["2", 1]]],
    ["running calls never group", [call("1", "running"), call("2", "running")], [["1", 1], ["2", 1]]],
  ])("%s", (_name, calls, expected) => {
    expect(groupRepeats(calls).map((g) => [g.first.id, g.count])).toEqual(expected);
  });
});

describe("stepDuration", () => {
  it("measures from the first running sighting to the first finish, once", () => {
    expect(stepDuration("d1", "running", 1_000)).toBeUndefined();
    expect(stepDuration("d1", "running", 1_500)).toBeUndefined();
    expect(stepDuration("d1", "completed", 3_000)).toBe(2_000);
    expect(stepDuration("d1", "completed", 9_000)).toBe(2_000);
  });
  it("a call first seen finished took no time here", () => {
    expect(stepDuration("d2", "failed", 5_000)).toBe(0);
  });
});

it("provider prefixes are tried longest first", () => {
  expect(TOOL_PROVIDER_PREFIXES.indexOf("google_calendar")).toBeLessThan(TOOL_PROVIDER_PREFIXES.indexOf("google"));
});

it("jsonText keeps texts and indents the rest, falling back to plain text", () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  expect(jsonText("as is")).toBe("as is");
  expect(jsonText({ a: [1] })).toBe('{\n  "a": [\n    1\n  ]\n}');
  expect(jsonText(cyclic)).toBe("[object Object]");
  expect(jsonText(undefined)).toBe("undefined");
});
