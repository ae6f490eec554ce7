import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { writeCachedScene } from "../lib/sceneCache";
import { setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";
import type { Cell, Scene } from "../lib/types";
import { AppShell } from "../shell/AppShell";

const world: Scene = { id: "scn_acme", name: "Acme Works", slug: "acme", parent_id: null };
const scenes: Scene[] = [
  { id: "scn_ops", name: "Operations", slug: "operations", parent_id: "scn_acme", sort_order: 2 },
  { id: "scn_launch", name: "Launch plan", slug: "launch-plan", former_slugs: ["launch"], parent_id: "scn_acme", sort_order: 1 },
  { id: "scn_site", name: "Website", slug: "website", parent_id: "scn_launch" },
];
const note = (id: string, name: string): Cell => ({ id, type: "tovrel/note", name });

let requests: string[];
let fetchAnswers: Record<string, () => unknown>;

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  setSessionToken("T");
  requests = [];
  FakeEventSource.instances = [];
  vi.stubGlobal("EventSource", FakeEventSource);
  fetchAnswers = {
    "/api/worlds": () => [world],
    "/api/me/arrivals": () => ({ arrivals: [] }),
    "/api/scenes/scn_acme/children": () => scenes,
    "/api/scenes/scn_launch/fetch": () => ({
      kind: "snapshot",
      head: "h1",
      scene: { name: "Launch plan" },
      assets: { changed: [note("ast_brief", "Launch brief"), note("ast_milestones", "Milestones")], removed: [] },
    }),
  };
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => {
      const url = new URL(requestUrl(input));
      requests.push(url.pathname + url.search);
      const answer = fetchAnswers[url.pathname]?.() ?? new Response('{"error":"not found"}', { status: 404 });
      return Promise.resolve(answer instanceof Response ? answer : jsonResponse(answer));
    }),
  );
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const user = { id: "usr_dev", name: "Dev User", email: "dev@tovrel.local" };
const cellNames = () => within(screen.getByRole("list", { name: "Cells" })).getAllByRole("listitem").map((li) => li.textContent);
const sceneStreams = () => FakeEventSource.open().filter((source) => source.url.includes("/api/scenes/"));

describe("the interim workspace", () => {
  it("leads from a world to its scenes by links, without a reload", async () => {
    window.history.replaceState({}, "", "/home");
    render(<AppShell user={user} onSignOut={() => undefined} />);

    await userEvent.click(await screen.findByRole("link", { name: "Acme Works" }));
    expect(window.location.pathname).toBe("/acme");
    const nav = await screen.findByRole("navigation", { name: "Scenes" });
    expect(within(nav).getAllByRole("link").map((link) => link.getAttribute("href"))).toEqual([
      "/acme/launch-plan",
      "/acme/website",
      "/acme/operations",
    ]);

    await userEvent.click(within(nav).getByRole("link", { name: "Launch plan" }));
    expect(window.location.pathname).toBe("/acme/launch-plan");
    await waitFor(() => expect(cellNames()).toEqual(["Launch brief", "Milestones"]));
    expect(screen.getByRole("heading", { name: "Launch plan" })).toBeInTheDocument();
    expect(requests).toContain("/api/scenes/scn_launch/fetch");
  });

  it("says so when the address names no world or scene", async () => {
    window.history.replaceState({}, "", "/index.html");
    const start = render(<AppShell user={user} onSignOut={() => undefined} />);
    await screen.findByRole("link", { name: "Acme Works" });
    expect(screen.queryByText("No world at this address.")).toBeNull();
    start.unmount();

    window.history.replaceState({}, "", "/nowhere");
    const first = render(<AppShell user={user} onSignOut={() => undefined} />);
    expect(await screen.findByText("No world at this address.")).toBeInTheDocument();
    first.unmount();

    window.history.replaceState({}, "", "/acme/gone");
    render(<AppShell user={user} onSignOut={() => undefined} />);
    expect(await screen.findByText("No scene at this address.")).toBeInTheDocument();
    expect(requests.some((path) => path.includes("/fetch"))).toBe(false);
  });

  it("shows the cached scene at once, asks only for what changed since its head, then follows the stream", async () => {
    writeCachedScene("scn_launch", { name: "Launch plan", assets: [note("ast_brief", "Cached brief")], state_hash: "h0" });
    fetchAnswers["/api/scenes/scn_launch/fetch"] = () => ({
      kind: "delta",
      head: "h1",
      assets: { changed: [note("ast_new", "New since h0")], removed: [] },
    });
    window.history.replaceState({}, "", "/acme/launch");
    render(<AppShell user={user} onSignOut={() => undefined} />);

    await waitFor(() => expect(cellNames()).toEqual(["Cached brief"]));
    await waitFor(() => expect(cellNames()).toEqual(["Cached brief", "New since h0"]));
    expect(requests).toContain("/api/scenes/scn_launch/fetch?since=h0");

    await waitFor(() => expect(sceneStreams()).toHaveLength(1));
    expect(sceneStreams()[0].url).toBe("http://svc.test/api/scenes/scn_launch/fetch/stream?token=T&head=h1");
    act(() =>
      sceneStreams()[0].emit({
        v: 1,
        head: "h2",
        assets: { changed: [note("ast_brief", "Revised brief")], removed: ["ast_new"] },
      }),
    );
    expect(cellNames()).toEqual(["Revised brief"]);

    fetchAnswers["/api/scenes/scn_launch/fetch"] = () => ({
      kind: "delta",
      head: "h3",
      scene: { name: "Launch, renamed" },
      assets: { changed: [note("ast_late", "Fetched on notice")], removed: [] },
    });
    act(() => sceneStreams()[0].emit({ type: "delta" }));
    await waitFor(() => expect(cellNames()).toEqual(["Revised brief", "Fetched on notice"]));
    expect(requests.at(-1)).toBe("/api/scenes/scn_launch/fetch?since=h2");
    expect(screen.getByRole("heading", { name: "Launch, renamed" })).toBeInTheDocument();

    const cached = JSON.parse(localStorage.getItem("tovrel.scene.scn_launch")!) as { payload: { state_hash: string; assets: Cell[] } };
    expect(cached.payload.state_hash).toBe("h3");
    expect(cached.payload.assets.map((cell: Cell) => cell.name)).toEqual(["Revised brief", "Fetched on notice"]);
  });

  it("shows the service's error when the scene cannot be fetched, and opens no stream", async () => {
    fetchAnswers["/api/scenes/scn_launch/fetch"] = () => jsonResponse({ error: "scene unavailable" }, { status: 503 });
    window.history.replaceState({}, "", "/acme/launch-plan");
    render(<AppShell user={user} onSignOut={() => undefined} />);
    expect(await screen.findByText("scene unavailable")).toBeInTheDocument();
    expect(sceneStreams()).toEqual([]);
  });
});
