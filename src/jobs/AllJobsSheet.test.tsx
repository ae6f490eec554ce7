import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase } from "../lib/server";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { AllJobsSheet, type AllJobsSheetProps } from "./AllJobsSheet";

const ago = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

// Answers the job list by tab; every other request gets { ok: true }.
function fakeService(pages: Record<string, unknown[]>) {
  const urls: string[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => {
      const url = new URL(requestUrl(input));
      urls.push(url.pathname + url.search);
      const tab = url.searchParams.get("filter") ?? (url.searchParams.get("origin") === "schedule" ? "runs" : "");
      if (url.pathname !== "/api/jobs") return Promise.resolve(jsonResponse({ ok: true }));
      return Promise.resolve(jsonResponse({ jobs: pages[tab] ?? [], hasMore: false }));
    }),
  );
  return urls;
}

const base: AllJobsSheetProps = { open: true, sceneId: "scn_1", seedJobs: [], assets: [], onClose: () => {}, onSelectJob: () => {} };

beforeEach(() => setServerBase("http://svc"));
afterEach(() => vi.unstubAllGlobals());

describe("AllJobsSheet", () => {
  it("opens on the tab it is given, and on it again after the user had switched", async () => {
    fakeService({});
    const { rerender } = render(<AllJobsSheet {...base} initialFilter="sessions" />);
    expect(screen.getByRole("tab", { name: "Sessions" })).toHaveAttribute("aria-selected", "true");
    await userEvent.click(screen.getByRole("tab", { name: "Done" }));
    expect(await screen.findByText("No done jobs in this scene yet.")).toBeInTheDocument();
    rerender(<AllJobsSheet {...base} open={false} initialFilter="open" />);
    rerender(<AllJobsSheet {...base} open initialFilter="open" />);
    expect(screen.getByRole("tab", { name: "Open" })).toHaveAttribute("aria-selected", "true");
  });

  it.each([
    ["sessions", "No sessions in this scene yet."],
    ["runs", "No scheduled runs in this scene yet."],
    ["archived", "No archived jobs in this scene yet."],
  ] as const)("an empty %s tab says %s", async (tab, text) => {
    fakeService({});
    render(<AllJobsSheet {...base} initialFilter={tab} />);
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it("shows a count only where the counts have one, 0 included", () => {
    fakeService({});
    render(<AllJobsSheet {...base} counts={{ open: 3, done: 0 }} />);
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["Open3", "Done0", "Runs", "Sessions", "Archived"]);
  });

  it("lists sessions as rows with their glyph, title, calls and age, and opens the one chosen", async () => {
    fakeService({
      sessions: [
        { id: "s1", origin: "system", callCount: 1, updatedAt: ago(90) },
        { id: "s2", origin: "mcp", title: "Sync", messageCount: 3, createdAt: ago(5) },
        { id: "s3", origin: "mcp" },
      ],
    });
    const onSelectJob = vi.fn();
    render(<AllJobsSheet {...base} initialFilter="sessions" onSelectJob={onSelectJob} />);
    const rows = await screen.findAllByRole("button", { name: /System run|Sync|Session/ });
    expect(rows.map((row) => row.textContent)).toEqual(["System run1 call2h", "Sync3 calls5m", "Session"]);
    await userEvent.click(rows[1]);
    expect(onSelectJob).toHaveBeenCalledWith("s2");
  });

  it("gives each card's menu the state its tab implies when the row does not say, and reloads after a change", async () => {
    const urls = fakeService({ done: [{ id: "d1", title: "Finished thing" }], open: [{ id: "o1", title: "Fresh", isDone: true }] });
    render(<AllJobsSheet {...base} initialFilter="done" />);
    const card = (await screen.findByText("Finished thing")).closest(".job-card") as HTMLElement;
    await userEvent.click(within(card).getByRole("button", { name: "More" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Reopen" }));
    await waitFor(() => expect(urls.filter((url) => url.startsWith("/api/jobs?")).length).toBe(2));
    expect(urls).toContain("/api/jobs/d1");
    expect(urls.at(-1)).toBe("/api/jobs?scene_id=scn_1&filter=done&limit=50&offset=0");

    await userEvent.click(screen.getByRole("tab", { name: "Open" }));
    const fresh = (await screen.findByText("Fresh")).closest(".job-card") as HTMLElement;
    await userEvent.click(within(fresh).getByRole("button", { name: "More" }));
    expect(screen.getByRole("menuitem", { name: "Reopen" })).toBeInTheDocument();
  });

  it("shows a failed load as the service's text in place of the cards", async () => {
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(jsonResponse({ error: "db down" }, { status: 500 }))));
    render(<AllJobsSheet {...base} seedJobs={[{ id: "j1", title: "Seeded" }]} />);
    expect(screen.getByText("Seeded")).toBeInTheDocument();
    expect(await screen.findByText("Couldn’t load jobs — db down")).toBeInTheDocument();
    expect(screen.queryByText("Seeded")).toBeNull();
  });
});
