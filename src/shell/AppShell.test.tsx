import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { writeCachedScene } from "../lib/sceneCache";
import { setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";
import type { Cell, Scene } from "../lib/types";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { ToastHost } from "../ui/ToastHost";
import { accountMark, AppShell, defaultWorld } from "./AppShell";

const world: Scene = { id: "scn_acme", name: "Acme Works", slug: "acme", parent_id: null, user_role: "owner", last_activity_at: "2026-01-02" };
const studio: Scene = { id: "scn_studio", name: "Side Studio", slug: "studio", parent_id: null, user_role: "owner", last_activity_at: "2026-01-01" };
const scenes: Scene[] = [
  { id: "scn_ops", name: "Operations", slug: "operations", parent_id: "scn_acme", sort_order: 2 },
  { id: "scn_launch", name: "Launch plan", slug: "launch-plan", former_slugs: ["launch"], parent_id: "scn_acme", sort_order: 1 },
  { id: "scn_site", name: "Website", slug: "website", parent_id: "scn_launch" },
];
const note = (id: string, name: string): Cell => ({ id, type: "tovrel/note", name });

// The whole shell renders and fetches here; on a loaded machine that takes longer than a second.
configure({ asyncUtilTimeout: 10_000 });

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
    "/api/worlds": () => [studio, world],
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
const Providers = ({ children }: { children: ReactNode }) => (
  <ContextMenuProvider>
    <ToastHost>{children}</ToastHost>
  </ContextMenuProvider>
);
const shell = () => render(<AppShell user={user} onLogout={() => undefined} />, { wrapper: Providers });
const treeRows = () => within(screen.getByRole("list", { name: "Pinned" })).getAllByRole("button").map((b) => b.textContent);
// Each tile's open control is named after its cell.
const cellNames = () =>
  Array.from(document.querySelectorAll(".scene-pane [data-cell-slot]"), (tile) => tile.querySelector(".wt-surface, .wt-webview-tap")?.getAttribute("aria-label"));
const sceneStreams = () => FakeEventSource.open().filter((source) => source.url.includes("/api/scenes/"));

describe("the app shell", () => {
  it("opens the most recently active world at start and leads to a scene through the tree, without a reload", async () => {
    window.history.replaceState({}, "", "/home");
    shell();
    await waitFor(() => expect(window.location.pathname).toBe("/acme"));
    await waitFor(() => expect(treeRows()).toEqual(["Launch plan1", "Operations"]));

    await userEvent.click(screen.getByRole("button", { name: /Launch plan/ }));
    expect(window.location.pathname).toBe("/acme/launch-plan");
    await waitFor(() => expect(cellNames()).toEqual(["Launch brief", "Milestones"]));
    expect(screen.getByRole("heading", { name: "Launch plan" })).toBeInTheDocument();
    expect(requests).toContain("/api/scenes/scn_launch/fetch");
    await userEvent.click(screen.getByTitle("Unfold: 1 inside"));
    expect(treeRows()).toEqual(["Launch plan", "Website", "Operations"]);
    expect(window.location.pathname).toBe("/acme/launch-plan");
    expect(JSON.parse(localStorage.getItem("tovrel.sceneTree.open.scn_acme")!)).toEqual(["scn_launch"]);
  });

  it("keeps the world picker's rows out of reach until it opens, and closes it on a choice", async () => {
    window.history.replaceState({}, "", "/acme");
    shell();
    const trigger = await screen.findByRole("button", { name: /Switch world/ });
    await waitFor(() => expect(trigger).toBeEnabled());
    expect(screen.queryByRole("menu", { name: "Worlds" })).toBeNull();

    await userEvent.click(trigger);
    const menu = screen.getByRole("menu", { name: "Worlds" });
    expect(within(menu).getAllByRole("menuitemradio").length).toBeGreaterThan(1);
    await userEvent.click(within(menu).getByRole("menuitemradio", { name: /Studio/ }));
    await waitFor(() => expect(window.location.pathname).toBe("/studio"));
    expect(screen.queryByRole("menu", { name: "Worlds" })).toBeNull();
  });

  it("opens the world last shown when it still exists, and asks again for a world it does not know", async () => {
    localStorage.setItem("tovrel.lastRootId", "scn_studio");
    window.history.replaceState({}, "", "/index.html");
    const start = shell();
    await waitFor(() => expect(window.location.pathname).toBe("/studio"));
    start.unmount();

    window.history.replaceState({}, "", "/nowhere");
    shell();
    await waitFor(() => expect(screen.getByText("Select a scene to get started.")).toBeInTheDocument());
    expect(requests.filter((path) => path === "/api/worlds").length).toBeGreaterThanOrEqual(2);
  });

  it("rewrites an old scene slug, and looks among archived scenes for one it cannot find", async () => {
    window.history.replaceState({}, "", "/acme/launch");
    const first = shell();
    await waitFor(() => expect(window.location.pathname).toBe("/acme/launch-plan"));
    first.unmount();

    fetchAnswers["/api/scenes/scn_acme/children"] = () => scenes;
    const archivedAnswer = [...scenes, { id: "scn_old", name: "Old plan", slug: "old-plan", parent_id: "scn_acme", is_archived: true }];
    const plain = fetchAnswers["/api/scenes/scn_acme/children"];
    vi.mocked(fetch).mockImplementation((input: RequestInfo | URL) => {
      const url = new URL(input instanceof Request ? input.url : input);
      requests.push(url.pathname + url.search);
      if (url.pathname === "/api/scenes/scn_acme/children") return Promise.resolve(jsonResponse(url.search ? archivedAnswer : plain()));
      const answer = fetchAnswers[url.pathname]?.() ?? new Response('{"error":"not found"}', { status: 404 });
      return Promise.resolve(answer instanceof Response ? answer : jsonResponse(answer));
    });
    fetchAnswers["/api/scenes/scn_old/fetch"] = () => ({ kind: "snapshot", head: "o1", scene: { name: "Old plan" }, assets: { changed: [], removed: [] } });
    window.history.replaceState({}, "", "/acme/old-plan");
    shell();
    expect(await screen.findByRole("heading", { name: "Old plan" })).toBeInTheDocument();
    expect(requests).toContain("/api/scenes/scn_acme/children?includeArchived=true");
  });

  it("shows the cached scene at once, asks only for what changed since its head, then follows the stream", async () => {
    writeCachedScene("scn_launch", { name: "Launch plan", assets: [note("ast_brief", "Cached brief")], state_hash: "h0" });
    fetchAnswers["/api/scenes/scn_launch/fetch"] = () => ({
      kind: "delta",
      head: "h1",
      assets: { changed: [note("ast_new", "New since h0")], removed: [] },
    });
    window.history.replaceState({}, "", "/acme/launch");
    shell();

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
    shell();
    expect(await screen.findByText("scene unavailable")).toBeInTheDocument();
    expect(sceneStreams()).toEqual([]);
  });
});

describe("moving between scenes", () => {
  it("from the world's own page, previous opens the last scene of the order and next the first", async () => {
    window.history.replaceState({}, "", "/acme");
    shell();
    await waitFor(() => expect(treeRows()).toEqual(["Launch plan1", "Operations"]));
    fireEvent.keyDown(document.body, { key: "k" });
    expect(window.location.pathname).toBe("/acme/operations");
    fireEvent.keyDown(document.body, { key: "j" });
    expect(window.location.pathname).toBe("/acme/launch-plan");
    fireEvent.keyDown(document.body, { key: "2" });
    expect(window.location.pathname).toBe("/acme/operations");
    fireEvent.keyDown(document.body, { key: "9" });
    expect(window.location.pathname).toBe("/acme/operations");
  });

  it("sends a guest of the world to the first scene it can see", async () => {
    fetchAnswers["/api/worlds"] = () => [{ ...world, user_role: undefined }];
    window.history.replaceState({}, "", "/acme");
    shell();
    await waitFor(() => expect(window.location.pathname).toBe("/acme/launch-plan"));
    expect(screen.queryByRole("button", { name: "New scene" })).toBeNull();
  });
});

describe("account and start rules", () => {
  it.each([
    [{ name: "Ada Park", email: "a@x" }, "AP"],
    [{ name: "ada", email: "a@x" }, "AD"],
    [{ name: "", email: "zed@x" }, "ZE"],
    [{ name: "  ", email: "" }, "?"],
  ])("initials of %o are %s", (who, initials) => {
    expect(accountMark({ id: "u", ...who }).initials).toBe(initials);
  });

  it("colours an avatar by the e-mail, else the id", () => {
    expect(accountMark({ id: "u", name: "", email: "a" }).color).toBe(`hsl(${(7 * 31 + 97) % 360} 38% 30%)`);
    expect(accountMark({ id: "a", name: "", email: "" }).color).toBe(accountMark({ id: "x", name: "", email: "a" }).color);
  });

  it("chooses the last world, else the most recently active, the first on a tie", () => {
    const w = (id: string, at?: string): Scene => ({ id, name: id, parent_id: null, last_activity_at: at });
    expect(defaultWorld([w("a", "1"), w("b", "2")], "a")?.id).toBe("a");
    expect(defaultWorld([w("a", "1"), w("b", "2")], "gone")?.id).toBe("b");
    expect(defaultWorld([w("a", "2"), w("b", "2"), w("c")], null)?.id).toBe("a");
    expect(defaultWorld([], null)).toBeNull();
  });
});
