import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase, setSessionToken } from "../lib/server";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { HistoryDock } from "./HistoryDock";
import { CellVersionHistory } from "./VersionHistory";
import type { Version } from "./versions";

const v = (ref: string, over: Partial<Version> = {}): Version => ({
  ref,
  time: new Date(Date.now() - 3_600_000).toISOString(),
  message: `edit ${ref}`,
  actor: "u1",
  actor_name: "Ann",
  has_content: true,
  job_id: null,
  ...over,
});

function serve(versions: Version[], restore: () => Response = () => jsonResponse({ ok: true })) {
  const calls: { url: string; init: RequestInit }[] = [];
  vi.stubGlobal("fetch", (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = requestUrl(input);
    calls.push({ url, init });
    if (url.endsWith("/restore")) return Promise.resolve(restore());
    if (url.includes("/versions?")) return Promise.resolve(jsonResponse({ versions, live_writer: null }));
    const ref = decodeURIComponent(url.split("/versions/")[1]);
    return Promise.resolve(jsonResponse({ fields: { html: `<p>${ref}</p>` } }));
  });
  return calls;
}

beforeEach(() => {
  setServerBase("http://svc");
  setSessionToken("tok");
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

const asset = { id: "c1", name: "Budget" };

describe("CellVersionHistory", () => {
  it("hides background refreshes behind a toggle while the preview still steps through them", async () => {
    const bg = (ref: string) => v(ref, { actor: "system", actor_name: undefined, message: "2 widgets enriched" });
    serve([v("v5", { job_id: "A", job_title: "Tidy", job_cost: 0.5 }), bg("v4"), bg("v3"), bg("v2"), v("v1", { has_content: false })]);
    render(<CellVersionHistory asset={asset} />);
    expect(await screen.findByRole("button", { name: "3 background refreshes hidden · show" })).toBeInTheDocument();
    expect(screen.getByText(/◉ This cell · 2 jobs · 2 versions/)).toBeInTheDocument();
    expect(screen.getByText(/ · \$0\.50$/)).toBeInTheDocument();
    expect(screen.queryByText("2 widgets enriched")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "3 background refreshes hidden · show" }));
    // Only the newest run starts open.
    fireEvent.click(screen.getByRole("button", { name: "▸" }));
    expect(screen.getAllByText("2 widgets enriched")).toHaveLength(3);
    expect(screen.getByRole("button", { name: "Hide 3 background refreshes" })).toBeInTheDocument();

    fireEvent.click(screen.getAllByTitle("Preview this version")[0]);
    expect(await screen.findByText(/version 4 of 4/)).toBeInTheDocument();
    expect(screen.getByTitle("Newer")).toBeDisabled();
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(await screen.findByText(/version 3 of 4/)).toBeInTheDocument();
    const frame = await screen.findByTitle("Version preview");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    fireEvent.keyDown(window, { key: "ArrowLeft", ctrlKey: true });
    expect(screen.getByText(/version 3 of 4/)).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await screen.findByText(/◉ This cell/)).toBeInTheDocument();
  });

  it("lists a version without content disabled and without restore", async () => {
    serve([v("v1", { has_content: false })]);
    render(<CellVersionHistory asset={asset} />);
    const row = await screen.findByTitle("Predates content retention — listed only");
    expect(row).toBeDisabled();
    expect(screen.queryByRole("button", { name: "restore" })).toBeNull();
  });

  it("makes a version live after a second click, restoring the layers its message names, and reloads", async () => {
    const calls = serve([v("v2"), v("v1", { message: "Changed the formula" })]);
    render(<CellVersionHistory asset={asset} />);
    fireEvent.click((await screen.findAllByRole("button", { name: "restore" }))[1]);
    fireEvent.click(screen.getByRole("button", { name: "Make this live" }));
    fireEvent.click(screen.getByRole("button", { name: "Sure? Make it live" }));
    expect(await screen.findByText(/◉ This cell/)).toBeInTheDocument();
    const post = calls.find((call) => call.url.endsWith("/restore"))!;
    expect(JSON.parse(post.init.body as string)).toEqual({ ref: "v1", layers: ["fn"] });
    await waitFor(() => expect(calls.filter((call) => call.url.includes("/versions?limit=60"))).toHaveLength(2));
  });

  it("alerts a failed restore and keeps the preview", async () => {
    serve([v("v1")], () => jsonResponse({ error: "Cell is locked" }, { status: 409 }));
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    render(<CellVersionHistory asset={asset} />);
    fireEvent.click(await screen.findByRole("button", { name: "restore" }));
    fireEvent.click(screen.getByRole("button", { name: "Make this live" }));
    fireEvent.click(screen.getByRole("button", { name: "Sure? Make it live" }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith("Cell is locked"));
    expect(screen.getByText(/version 1 of 1/)).toBeInTheDocument();
    expect(await screen.findByRole("button", { name: "Make this live" })).toBeEnabled();
  });
});

describe("HistoryDock", () => {
  const base = { sceneId: "s1", open: true, hasJob: false, openCell: null, cell: null, onCell: () => {}, onShowJob: () => {}, onOpenJob: () => {}, onClose: () => {} };

  it("offers All scene jobs only for a cell the dock itself was pointed at", async () => {
    serve([v("v1")]);
    const onCell = vi.fn();
    const { rerender } = render(<HistoryDock {...base} cell={asset} onCell={onCell} />);
    fireEvent.click(await screen.findByRole("button", { name: "All scene jobs" }));
    expect(onCell).toHaveBeenCalledWith(null);
    rerender(<HistoryDock {...base} cell={asset} openCell={{ id: "c2", name: "Other" }} />);
    expect(await screen.findByText(/◉ This cell/)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "All scene jobs" })).toBeNull();
  });
});
