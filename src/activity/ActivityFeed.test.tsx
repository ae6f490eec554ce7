import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse } from "../lib/testSupport";
import { ActivityFeed } from "./ActivityFeed";
import { CellActivityPanel } from "./CellActivityPanel";
import type { Timeline, TimelineEntry } from "./timeline";
import { clearTimelineCache } from "./useTimeline";

const to = "2026-12-17";
const news = (n: number, day: string, over: Partial<TimelineEntry> = {}): TimelineEntry[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `${day}-${i}`,
    day,
    at: `${day}T1${i}:00:00Z`,
    lane: "news",
    weight: i,
    who: { personId: "p1", name: "Ann Lee", via: "hand" },
    did: "edited",
    cells: [{ id: `c${i}`, name: `Cell ${i}` }],
    scene: { id: "s1", name: "Plans" },
    ...over,
  }));

function serve(answer: () => Response) {
  const fetch = vi.fn(() => Promise.resolve(answer()));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

const timeline = (over: Partial<Timeline> = {}): Timeline => ({ from: "2026-12-04", to, entries: [], people: [{ id: "p1", name: "Ann Lee" }], quiet: [], ...over });

beforeEach(() => clearTimelineCache());
afterEach(() => vi.unstubAllGlobals());

const props = { serverBaseUrl: "http://svc", authToken: "tok", sceneId: "w1" };

describe("ActivityFeed", () => {
  it("shows an empty fortnight with every calendar day at level 0", async () => {
    serve(() => jsonResponse(timeline()));
    const { container } = render(<ActivityFeed {...props} />);
    expect(await screen.findByText("Nothing happened here in these two weeks.")).toBeInTheDocument();
    const days = container.querySelectorAll(".activity-calendar-day:not(.activity-calendar-rest)");
    expect(days).toHaveLength(14);
    expect([...days].every((day) => day.classList.contains("level-0"))).toBe(true);
  });

  it("caps today at perDay and an older day at 3, puts week-old days under Earlier, and shows more on request", async () => {
    serve(() => jsonResponse(timeline({ entries: [...news(7, to), ...news(7, "2026-12-14"), ...news(2, "2026-12-10")] })));
    render(<ActivityFeed {...props} />);
    const today = await screen.findByRole("region", { name: "Today" });
    expect(within(today).getAllByText(/^Ann Lee$/)).toHaveLength(5);
    fireEvent.click(within(today).getByRole("button", { name: "Show 2 more" }));
    expect(within(today).getAllByText(/^Ann Lee$/)).toHaveLength(7);
    expect(screen.getByRole("button", { name: "Show 4 more" })).toBeInTheDocument();
    expect(screen.getByText("Earlier")).toBeInTheDocument();
    expect(screen.getByText(/^2 things people did/)).toBeInTheDocument();
  });

  it("offers Try again after a failure and shows the feed once it succeeds", async () => {
    let fail = true;
    serve(() => (fail ? jsonResponse({ error: "down" }, { status: 503 }) : jsonResponse(timeline({ entries: news(1, to) }))));
    render(<ActivityFeed {...props} />);
    const retry = await screen.findByRole("button", { name: "Try again" });
    expect(retry).toHaveAttribute("title", "down");
    fail = false;
    fireEvent.click(retry);
    expect(await screen.findByRole("region", { name: "Today" })).toBeInTheDocument();
  });

  it("hands a clicked person to onOpenPerson", async () => {
    serve(() => jsonResponse(timeline({ entries: news(1, to) })));
    const onOpenPerson = vi.fn();
    render(<ActivityFeed {...props} onOpenPerson={onOpenPerson} />);
    fireEvent.click(await screen.findByRole("button", { name: "Ann Lee" }));
    expect(onOpenPerson).toHaveBeenCalledWith({ id: "p1", name: "Ann Lee" });
  });

  it("lists each Most read and Through tally as its own item, the name apart from its count", async () => {
    const job = (reads: string[], services: string[], runs: number): Partial<TimelineEntry> => ({
      job: { id: `j${runs}`, title: "Digest", runs },
      reads: reads.map((name) => ({ id: name, name })),
      services,
    });
    const entries = [
      ...news(1, to, { id: "a", ...job(["Milestones", "Copy check"], ["Mail"], 2) }),
      ...news(1, to, { id: "b", ...job(["Milestones", "Launch checklist"], [], 1) }),
    ];
    serve(() => jsonResponse(timeline({ entries })));
    render(<ActivityFeed {...props} />);
    const items = (name: string) => within(screen.getByRole("list", { name })).getAllByRole("listitem").map((item) => item.textContent);
    expect(await screen.findByRole("list", { name: "Most read" })).toBeInTheDocument();
    expect(items("Most read")).toEqual(["Milestones 3", "Copy check 2", "Launch checklist 1"]);
    expect(items("Through")).toEqual(["Mail 2"]);
  });

  it("says Nothing yet without a token and fetches nothing", () => {
    const fetch = serve(() => jsonResponse(timeline()));
    render(<ActivityFeed {...props} authToken={null} />);
    expect(screen.getByText("Nothing yet.")).toBeInTheDocument();
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe("CellActivityPanel", () => {
  it("lists the cell's changes and the jobs that read it", async () => {
    const reader = { lane: "automation", job: { id: "j", title: "Digest", runs: 2 }, reads: [{ id: "c0", name: "Cell 0" }], who: { personId: "p1", name: "Ann Lee", via: "schedule" } };
    serve(() => jsonResponse(timeline({ entries: [...news(8, to), { ...news(1, "2026-12-16")[0], ...reader, id: "r" }] })));
    render(<CellActivityPanel {...props} sceneId="s1" cellId="c0" />);
    expect(await screen.findByText("History")).toBeInTheDocument();
    expect(screen.getByText("Read by")).toBeInTheDocument();
    expect(screen.getByText(/^2 runs · last .* · Ann Lee’s schedule$/)).toBeInTheDocument();
  });
});
