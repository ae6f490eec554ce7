import { afterAll, describe, expect, it } from "vitest";
import type { Preview } from "../conversationModel/faces";
import { agendaTime, cardBudget, eventSpan, glanceToPreview, previewGlance, readEvent, sheetBudget, type Glance } from "./glances";

// Times below read in this zone and in US English; the zone is set before any date is made.
const zone = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});
const NOW = new Date(2026, 2, 10, 12, 0);

const preview = (type: string, data: Record<string, unknown>, ref: Partial<Preview["assetRef"]> = {}, extra: Partial<Preview> = {}): Preview => ({
  type,
  data: { type, ...data },
  assetRef: { type: "notes/doc", name: "Launch brief", ...ref },
  ...extra,
});

describe("previewGlance", () => {
  const name = "x".repeat(30);
  const cases: [string, Preview, Glance | undefined, typeof cardBudget?][] = [
    [
      "a long first column beside short values counts 16 less the second column and its separator",
      preview("table", { rows: [[name, "ok"], ["b", "no"]], total_rows: 312 }),
      { kind: "rows", rows: [[name, "ok"], ["b", "no"]], total: 312 },
    ],
    [
      "columns stop at the row width, keeping at least one",
      preview("table", { rows: [["Milestone one", "Tuesday", "Owner"], ["Two"]] }),
      { kind: "rows", rows: [["Milestone one"], ["Two"]], total: 2 },
    ],
    ["a table without list rows has none", preview("table", { rows: [{ a: 1 }] }), undefined],
    [
      "a mail thread shows its last message on a card",
      preview(
        "list",
        { items: [{ title: "Hi", subtitle: "Ana" }, { title: "Re: Hi", subtitle: "Ben", detail: "2026-03-10T09:05:00-04:00", snippet: "**Yes**, fine" }] },
        { type: "gmail/thread" },
      ),
      { kind: "message", who: "Ben", subject: "Re: Hi", when: "9:05 AM", words: "Yes, fine", total: 2 },
    ],
    [
      "in the sheet a mail thread is a list",
      preview("list", { items: [{ title: "Re: Hi", subtitle: "Ben" }] }, { type: "gmail/thread" }),
      { kind: "list", items: [{ title: "Re: Hi", note: "Ben" }], total: 1 },
      sheetBudget,
    ],
    [
      "sources need two sites",
      preview(
        "list",
        {
          items: [
            { title: "A", url: "https://www.a.com/x", content: "  ", snippet: "about _a_" },
            { title: "B", url: "https://b.org/" },
            { title: "C", url: "https://a.com/y" },
            { title: "D", url: "https://c.net/" },
          ],
          totalItems: 40,
        },
        {},
        { fields: { query: " launch " }, view: "Web" },
      ),
      {
        kind: "sources",
        query: "launch",
        label: "Web",
        items: [
          { title: "A", site: "a.com", url: "https://www.a.com/x", note: "about a" },
          { title: "B", site: "b.org", url: "https://b.org/" },
          { title: "C", site: "a.com", url: "https://a.com/y" },
        ],
        total: 40,
      },
    ],
    [
      "one site falls back to a list; unnamed items and unsafe badge colours drop",
      preview("list", {
        items: [
          { title: "A", url: "https://a.com/1", badge: { text: "new", color: "red;background:url(x)" } },
          { title: "(unnamed)" },
          { title: "B", url: "https://a.com/2", subtitle: "two", badge: { text: "1", color: "#0a0" } },
        ],
        noun: "page",
      }),
      { kind: "list", items: [{ title: "A", badge: { text: "new" } }, { title: "B", note: "two", badge: { text: "1", color: "0a0" } }], total: 2, noun: "page" },
    ],
    ["a list of only unnamed items has none", preview("list", { items: [{ title: "(unnamed)" }, { title: " " }] }), undefined],
    [
      "a JSON-looking document has none",
      preview("document", { content: '  [{"a": 1}]' }),
      undefined,
    ],
    [
      "a page drops a leading copy of the cell name and Markdown",
      preview("document", { title: "Brief", content: "Launch brief\n# Goals\nShip **it**" }),
      { kind: "page", head: "Brief", text: "Goals Ship it" },
    ],
    [
      "monospaced text keeps its last non-blank lines",
      preview("document", { mono: true, content: Array.from({ length: 10 }, (_, i) => `line ${i}`).join("\n\n") }),
      { kind: "lines", lines: ["line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"] },
    ],
    [
      "a diff keeps signed, non-empty hunks",
      preview(
        "document",
        { content: "x" },
        { type: "github/commit", name: "abc" },
        { fields: { sha: "abc1234", additions: 2, hunks: [{ sign: "+", text: "a" }, { sign: "?", text: "b" }, { sign: "-", text: "" }] } },
      ),
      { kind: "diff", title: "abc", sha: "abc1234", additions: 2, lines: [{ sign: "+", text: "a" }] },
    ],
    [
      "fields with a lead and a total keep one row",
      preview("key_value", {
        title: "Budget",
        pairs: [{ key: "Q1", value: 10 }, { key: "Q2", value: 20 }],
        footer: [{ label: "total", value: "30 k€", emphasized: true }],
        totalItems: 5,
      }),
      { kind: "fields", lead: { value: "30 k€", label: "total" }, rows: [{ key: "Q1", value: "10" }], total: 5, title: "Budget" },
    ],
    [
      "a pull request",
      preview("key_value", { pairs: [] }, { type: "github/pull_request", url: "https://gh/x/1" }, { fields: { title: "Fix", state: "MERGED", number: 12, additions: 12 } }),
      { kind: "pull", state: "merged", title: "Fix", number: 12, additions: 12, url: "https://gh/x/1" },
    ],
    [
      "a title pair equal to the cell name has no glance",
      preview("key_value", { pairs: [{ key: "title", value: "Launch brief" }] }),
      undefined,
    ],
    [
      "a titled pair list is one item with the address's domain",
      preview("key_value", { pairs: [{ key: "name", value: "Docs" }, { key: "url", value: "https://docs.eu.example.com/a" }] }),
      { kind: "list", items: [{ title: "Docs", note: "example.com" }] },
    ],
    ["guessed pairs have none", preview("key_value", { pairs: [{ key: "a", value: 1 }] }, {}, { guessed: true }), undefined],
    ["a metric", preview("metric", { value: 42, label: "open" }), { kind: "number", value: "42", label: "open" }],
    ["a status", preview("status", { message: "Ready", detail: "since 9" }), { kind: "list", items: [{ title: "Ready", note: "since 9" }] }],
    ["an unknown type", preview("chart", {}), undefined],
  ];
  it.each(cases)("%s", (_name, given, expected, budget = cardBudget) => {
    expect(previewGlance(given, "Launch brief", budget, NOW)).toEqual(expected);
  });

  const events = [
    { title: "Standup", start_date: "2026-03-02T09:00:00-05:00", end_date: "2026-03-02T09:15:00-05:00", color: "#ff0000" },
    { title: "Review", start_date: "2026-03-03T14:00:00-05:00", location: " Room 4 ", color: "url(x)" },
    { title: "Offsite", start_date: "2026-03-04" },
  ];
  it("a calendar of past events starts a card at the first event and shows the rest as more", () => {
    expect(previewGlance(preview("calendar", { events }), "Cal", cardBudget, NOW)).toEqual({
      kind: "agenda",
      day: { weekday: "Mon", day: 2, month: "Mar" },
      events: [
        { title: "Standup", when: "9:00 AM", color: "ff0000" },
        { title: "Review", when: "Tue 3, 2:00 PM", where: "Room 4" },
      ],
      more: 1,
    });
    const sheet = previewGlance(preview("calendar", { events }), "Cal", sheetBudget, NOW);
    expect(sheet).toMatchObject({ events: [{}, {}, { title: "Offsite", when: "Wed 4" }] });
  });

  it("a card's agenda starts at the first event not yet over, and an empty day reads Nothing on", () => {
    const later = [...events, { title: "Launch", start_date: "2026-03-10T15:00:00-04:00" }];
    expect(previewGlance(preview("calendar", { events: later }), "Cal", cardBudget, NOW)).toMatchObject({
      day: { weekday: "Today", day: 10 },
      events: [{ title: "Launch", when: "3:00 PM" }],
    });
    expect(previewGlance(preview("calendar", { events: [], focus_date: "2026-03-11" }), "Cal", cardBudget, NOW)).toEqual({
      kind: "agenda",
      day: { weekday: "Wed", day: 11, month: "Mar" },
      events: [],
      nothing: "Nothing on",
    });
  });
});

describe("event times", () => {
  const first = new Date(2026, 2, 1);
  const dayBefore = new Date(2026, 1, 28);
  it.each([
    ["all day over three days", { title: "Trip", start_date: "2026-03-01", end_date: "2026-03-04T00:00:00-05:00" }, "Until Mar 3", "All day", "Sun 1"],
    ["all day in one day", { title: "Trip", start_date: "2026-03-01", end_date: "2026-03-02" }, "All day", "All day", "Sun 1"],
    ["timed on one day", { title: "Call", start_date: "2026-03-01T09:00:00-05:00", end_date: "2026-03-01T10:30:00-05:00" }, "9:00 AM – 10:30 AM", "9:00 AM", "Sun 1, 9:00 AM"],
    ["timed over days", { title: "Call", start_date: "2026-03-01T22:00:00-05:00", end_date: "2026-03-02T01:00:00-05:00" }, "10:00 PM – Mar 2", "10:00 PM", "Sun 1, 10:00 PM"],
    ["without an end", { title: "Call", start_date: "2026-03-01T09:00:00-05:00" }, "9:00 AM", "9:00 AM", "Sun 1, 9:00 AM"],
  ])("%s", (_name, raw, span, sameDay, otherDay) => {
    const event = readEvent(raw)!;
    expect(eventSpan(event)).toBe(span);
    expect(agendaTime(event, first)).toBe(sameDay);
    expect(agendaTime(event, dayBefore)).toBe(otherDay);
  });

  it("events need a title and a readable start", () => {
    expect(readEvent({ title: " ", start_date: "2026-03-01" })).toBeUndefined();
    expect(readEvent({ title: "A", start_date: "soon" })).toBeUndefined();
  });
});

describe("glanceToPreview", () => {
  const ref = { type: "cell/activity", name: "Repo" };
  it.each<[string, Glance, Record<string, unknown> | undefined]>([
    ["picture", { kind: "picture", url: "u", tile: false, title: "T" }, { type: "image", url: "u", title: "T" }],
    ["rows", { kind: "rows", rows: [["a"]], total: 3 }, { type: "table", rows: [["a"]], total_rows: 3 }],
    ["lines", { kind: "lines", lines: ["a", "b"] }, { type: "document", title: "Repo", content: "a\nb", mono: true }],
    [
      "pull with a missing side reads 0 after a true minus",
      { kind: "pull", state: "open", title: "Fix", number: 7, additions: 12 },
      { type: "key_value", title: "#7: Fix", pairs: [{ key: "Status", value: "open" }, { key: "Changes", value: "+12 \u22120" }] },
    ],
    [
      "agenda",
      { kind: "agenda", day: { weekday: "Mon", day: 2, month: "Mar" }, events: [{ title: "Standup", when: "9:00 AM", where: "Room" }] },
      { type: "list", title: "Repo", items: [{ title: "Standup", subtitle: "9:00 AM · Room" }] },
    ],
    ["did, newest first", { kind: "did", lines: ["one", "two"] }, { type: "list", title: "Repo", items: [{ title: "two" }, { title: "one" }] }],
    ["did without lines", { kind: "did", lines: [] }, undefined],
  ])("%s", (_name, glance, data) => {
    const result = glanceToPreview(glance, "Repo");
    if (data === undefined) expect(result).toBeUndefined();
    else expect(result).toEqual({ type: data.type, data, assetRef: ref });
  });
});
