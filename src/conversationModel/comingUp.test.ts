import { afterAll, describe, expect, it } from "vitest";
import { distinctFaces, doneSummary, pickedTime, queueRowText, quickTimes, stepColor, stepGlyph } from "./comingUp";
import type { PlanStep } from "./planModel";

const zone = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  process.env.TZ = zone;
});

const local = (text: string) => new Date(text).getTime();
const step = (kind: PlanStep["kind"], more: Partial<PlanStep> = {}): PlanStep => ({ key: `${kind}${Math.random()}`, kind, title: kind, state: "done", params: {}, ...more });

describe("stepColor and faces", () => {
  it.each([
    ["you", "#565656"],
    ["work", "#3a3a3a"],
    ["wait", "#3a3a3a"],
    // h("a") = 97, 97 % 6 = 1; h("ab") = 97 * 31 + 98 = 3105, 3105 % 6 = 3
    ["a", "#2fae82"],
    ["ab", "#c4873a"],
  ])("stepColor(%s)", (key, colour) => {
    expect(stepColor(key)).toBe(colour);
  });

  it("hashes a long key in 32 bits and still picks from the palette", () => {
    expect(["#4a86ee", "#2fae82", "#b0628f", "#c4873a", "#6f6bd9", "#3f9fb0"]).toContain(stepColor("maria.gonzalez@example.com".repeat(20)));
  });

  it.each([
    ["a clock wait", step("wait", { params: { on: "clock" } }), "◷"],
    ["a reply wait", step("wait", { who: "them" }), "✉"],
    ["work", step("work"), "✦"],
    ["you", step("notify", { who: "you" }), "You"],
    ["a person by address", step("send", { who: "jane.doe@x.test" }), "JD"],
    ["a handle", step("ask", { who: "@maria" }), "MA"],
    ["a dotted handle", step("ask", { who: "@ops.team" }), "OP"],
  ])("the face of %s", (_name, subject, glyph) => {
    expect(stepGlyph(subject)).toBe(glyph);
  });

  it("shows at most three faces of different people, in order", () => {
    const faces = distinctFaces([step("quiet"), step("quiet"), step("send", { who: "a@x" }), step("send", { who: "a@x" }), step("ask", { who: "@b" }), step("notify", { who: "you" })]);
    expect(faces.map((face) => face.who ?? face.kind)).toEqual(["quiet", "a@x", "@b"]);
  });
});

describe("doneSummary", () => {
  const send = step("send", { who: "jane.doe@x.test" });
  it.each([
    ["lookups first", [step("quiet"), send, step("quiet"), step("quiet")], "3 lookups · sent to Jane Doe"],
    ["the send first", [send, step("quiet"), step("quiet"), step("quiet")], "sent to Jane Doe · 3 lookups"],
    ["one lookup", [step("quiet")], "1 lookup"],
    [
      "waits by how they ended",
      [
        step("wait", { call: { id: "w", name: "await_event", status: "completed", input: {}, output: { timed_out: true } } }),
        step("wait", { params: { on: "clock" } }),
        step("wait", { who: "jane.doe@x.test" }),
        step("wait", { who: "them" }),
      ],
      "no answer in time · the time came · Jane Doe wrote · they replied",
    ],
    ["tells and asks", [step("notify", { who: "you" }), step("notify", { who: "@ops" }), step("ask", { who: "@maria" })], "told you · messaged @ops · asked @maria"],
    ["other work by title", [step("work", { title: "Summarise" })], "Summarise"],
  ])("%s", (_name, steps, expected) => {
    expect(doneSummary(steps)).toBe(expected);
  });
});

describe("quick times", () => {
  it.each([
    ["Saturday morning", "2026-03-07T10:00", ["In 1 hour", "Today 19:00", "Tomorrow 09:00", "Mon 09:00"]],
    ["Saturday 18:40: 19:00 is too close", "2026-03-07T18:40", ["In 1 hour", "Tomorrow 09:00", "Mon 09:00"]],
    ["Sunday: tomorrow is Monday, so no fourth entry", "2026-03-08T08:00", ["In 1 hour", "Today 19:00", "Tomorrow 09:00"]],
    ["Monday: the Monday a week later", "2026-03-09T08:00", ["In 1 hour", "Today 19:00", "Tomorrow 09:00", "Mon Mar 16 09:00"]],
  ])("%s", (_name, now, labels) => {
    expect(quickTimes(local(now)).map((time) => time.label.replace(/\u202f/g, " "))).toEqual(labels);
  });

  it("sends the hour as it is and the times as UTC instants, across the clock change", () => {
    const [hour, evening, morning] = quickTimes(local("2026-03-07T10:00"));
    expect(hour.value).toBe("1h");
    expect(evening.value).toBe("2026-03-08T00:00:00.000Z");
    // The clocks go forward in New York that night: 09:00 on Sunday is 13:00 UTC.
    expect(morning.value).toBe("2026-03-08T13:00:00.000Z");
  });

  it.each([
    ["empty", "", undefined],
    ["past", "2026-03-07T09:00", undefined],
    ["exactly now", "2026-03-07T10:00", undefined],
    ["ahead", "2026-03-07T10:30", "2026-03-07T15:30:00.000Z"],
    ["nonsense", "tomorrow", undefined],
  ])("a picked time that is %s", (_name, value, expected) => {
    expect(pickedTime(value, local("2026-03-07T10:00"))).toBe(expected);
  });
});

describe("queueRowText", () => {
  const now = local("2026-03-07T10:00");
  it.each([
    ["later with a time", { hold: "later" as const, at: "2026-03-08T14:00:00Z", attachments: 2 }, { time: "Tomorrow 10:00", status: "Tomorrow 10:00 · 2 files" }],
    ["later with a time that does not parse", { hold: "later" as const, at: "soon" }, { time: "", status: "later" }],
    ["stopped", { hold: "stopped" as const, attachments: 1 }, { time: "", status: "held · you stopped the turn · 1 file" }],
    ["failed", { hold: "failed" as const }, { status: "held · the turn failed" }],
    ["nothing held", {}, { status: "" }],
  ])("%s", (_name, message, expected) => {
    expect(queueRowText(message, now)).toMatchObject(expected);
  });
});
