import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MARKS, personMark } from "../ui/personMark";
import { ActivityEntry, ActivitySentence, ActorAvatar } from "./ActivityEntry";
import type { FeedContext } from "./feedContext";
import type { TimelineEntry } from "./timeline";

const ctx = (over: Partial<FeedContext> = {}): FeedContext => ({
  people: new Map([["p1", { id: "p1", name: "Ann Lee", avatar: "http://img/a.png" }]]),
  grouped: false,
  serverBaseUrl: "http://svc",
  authToken: "tok",
  reload: () => {},
  ...over,
});

const ann = { personId: "p1", name: "Ann Lee", via: "hand" };
const system = { personId: null, name: "Tovrel", via: "data" };
const cells = (...names: string[]) => names.map((name) => ({ id: name, name }));
const entry = (over: Partial<TimelineEntry>): TimelineEntry => ({
  id: "e",
  day: "2026-12-17",
  at: "2026-12-17T10:00:00Z",
  lane: "news",
  who: ann,
  ...over,
});

describe("ActivitySentence", () => {
  it.each([
    ["data by the system", { who: system, rows: 1234, cells: cells("Leads") }, `Tovrel added ${(1234).toLocaleString()} rows to Leads`],
    ["data without rows by a person", { who: { ...ann, via: "data" }, cells: cells("Leads") }, "Ann Lee’s imports wrote to Leads"],
    ["a schedule of one program run once", { who: { ...ann, via: "schedule" }, job: { title: "Digest", runs: 1 }, cells: cells("A") }, "Ann Lee’s “Digest” ran once, changing A · on a schedule"],
    ["a schedule run 3 times", { who: { ...ann, via: "schedule" }, job: { title: "Digest", runs: 3 } }, "Ann Lee’s “Digest” ran 3 times · on a schedule"],
    ["a system schedule of several programs", { who: { ...system, via: "schedule" }, job: { runs: 4, programs: [{ title: "a", runs: 1 }, { title: "b", runs: 3 }] } }, "Tovrel ran 4 times"],
    ["a job that made and changed cells", { who: { ...ann, via: "job" }, job: { title: "Tidy" }, cells: [{ id: "a", name: "A", made: true }, ...cells("B", "C")] }, "Ann Lee made A and changed B and C in “Tidy”"],
    ["a job over MCP that touched nothing", { who: { ...ann, via: "mcp" }, job: { title: "Look" } }, "Ann Lee worked in “Look” · over MCP"],
    ["an edit without cells", { did: "edited" }, "Ann Lee edited a cell"],
    ["an edit folded 4 times", { did: "edited", times: 4, cells: cells("Notes") }, "Ann Lee edited Notes 4 times"],
    ["an edit of several cells", { did: "edited", cells: cells("A", "B") }, "Ann Lee edited A and B"],
    ["a write in a view", { did: "wrote", who: { ...ann, via: "view" }, cells: cells("A") }, "Ann Lee wrote A · in a view"],
    ["a share", { did: "shared", cells: cells("A") }, "Ann Lee shared A with the team"],
    ["a move", { did: "moved", cells: cells("A") }, "Ann Lee moved A into another layer"],
    ["a removal", { did: "removed", cells: cells("A") }, "Ann Lee removed A"],
    ["an unknown verb over five cells", { did: "archived", cells: cells("A", "B", "C", "D", "E") }, "Ann Lee changed A, B, C and 2 more"],
  ])("tells %s", (_, over, sentence) => {
    const { container } = render(<ActivitySentence entry={entry(over)} ctx={ctx()} />);
    expect(container.textContent).toBe(sentence);
  });

  it("survives an entry with malformed fields", () => {
    const broken = entry({ did: "edited", cells: [{ id: "x", name: { bad: true } as unknown as string }], job: null, detail: { rows: [{ label: 5, to: { a: 1 } }] } as never });
    const { container } = render(<ActivityEntry entry={broken} ctx={ctx()} />);
    expect(container.textContent).toContain("Ann Lee edited");
  });
});

describe("ActorAvatar", () => {
  it("colours a person by the hash of the id and shows the initial once the image fails", () => {
    expect(personMark(MARKS.activity, "ab", "").hue).toBe((97 * 31 + 98) % 360);
    const { container } = render(<ActorAvatar who={ann} ctx={ctx()} />);
    const button = screen.getByRole("button", { name: /Ann Lee/ });
    const expected = document.createElement("div");
    expected.style.background = personMark(MARKS.activity, "p1", "").color;
    expect(container.querySelector<HTMLElement>(".actor-avatar")!.style.background).toBe(expected.style.background);
    expect(button.dataset.person).toBe("p1");
    const img = container.querySelector("img")!;
    expect(img.getAttribute("referrerpolicy")).toBe("no-referrer");
    fireEvent.error(img);
    expect(container.querySelector("img")).toBeNull();
    expect(button).toHaveTextContent("A");
  });

  it("draws the system without a button", () => {
    render(<ActorAvatar who={system} ctx={ctx()} />);
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByTitle("Tovrel")).toHaveTextContent("T");
  });
});

describe("ActivityEntry", () => {
  it("opens on a click of the row but not of the job link, and lists details, ripples and meta", () => {
    vi.stubGlobal("fetch", () => new Promise(() => {}));
    const onOpenJob = vi.fn();
    const { container } = render(
      <ActivityEntry
        ctx={ctx({ onOpenJob })}
        entry={entry({
          who: { ...ann, via: "job" },
          job: { id: "j1", title: "Tidy", prompt: "clean it" },
          cells: [{ id: "c", name: "C", from: "v1", to: "v2" }],
          reads: cells("R1", "R2", "R3"),
          services: ["Mail", "Sheets"],
          credits: 2.4,
          detail: { kind: "lines", added: ["one"], more: 2 },
          ripples: [{ cell: { id: "t", name: "Total" }, now: "is 12", runs: 3 }],
        })}
      />,
    );
    expect(container.textContent).toContain("“clean it”");
    expect(container.textContent).toContain("and 2 more");
    expect(container.textContent).toContain("↳ Total is 12 (re-ran 3 times)");
    expect(container.querySelector(".activity-meta")!.textContent).toBe(
      "read R1, R2 and 1 more · used Mail and Sheets · 2 credits · open the job · see the change",
    );
    fireEvent.click(screen.getByRole("button", { name: "open the job" }));
    expect(onOpenJob).toHaveBeenCalledWith("j1", null);
    expect(screen.queryByText("Reading both versions…")).toBeNull();
    fireEvent.click(container.querySelector(".activity-prompt")!);
    expect(screen.getByText("Reading both versions…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "hide the change" })).toBeInTheDocument();
    vi.unstubAllGlobals();
  });
});
