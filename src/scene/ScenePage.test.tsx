import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { partTargetAt } from "../cells/partDrop";
import { Composer } from "../composer/Composer";
import { installFakeMedia } from "../composer/fakeMedia";
import type { Schedule } from "../lib/records";
import { setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";
import type { Cell } from "../lib/types";
import type { SearchPlace } from "../search/searchPlaces";
import { SearchSpotlight } from "../search/SearchSpotlight";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { ToastHost } from "../ui/ToastHost";
import { ScenePage } from "./ScenePage";

configure({ asyncUtilTimeout: 10_000 });

type Sent = { method: string; path: string; body: unknown };
let sent: Sent[];
let answers: Record<string, unknown>;

const note = (id: string, name: string, extra: Partial<Cell> = {}): Cell => ({ id, type: "tovrel/note", name, view_config: { widget_size: 4, widget_rows: 2 }, ...extra });
const snapshot = (extra: Record<string, unknown> = {}) => ({
  kind: "snapshot",
  head: "h1",
  scene: { name: "Launch plan", is_visible_to_org: true },
  assets: { changed: [note("ast_brief", "Launch brief")], removed: [] },
  ...extra,
});
const failure = (status: number, error: string) => new Response(JSON.stringify({ error }), { status });

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  setSessionToken("T");
  sent = [];
  FakeEventSource.instances = [];
  vi.stubGlobal("EventSource", FakeEventSource);
  answers = {
    "GET /api/scenes/scn_launch/fetch": snapshot(),
    "GET /api/scenes/scn_launch/layer-chrome": { layers: [], layerDestinations: [{ value: "mine", kind: "personal", label: "Private" }] },
    "GET /api/scenes/scn_launch/layer-audiences": { layers: {}, can_edit: true },
  };
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = new URL(requestUrl(input));
      const method = init.method ?? "GET";
      const body = typeof init.body === "string" ? (JSON.parse(init.body) as unknown) : undefined;
      sent.push({ method, path: url.pathname + url.search, body });
      const found = answers[`${method} ${url.pathname}${url.search}`] ?? answers[`${method} ${url.pathname}`];
      const answer = typeof found === "function" ? (found as (b: unknown) => unknown)(body) : found;
      if (answer === undefined) return Promise.resolve(failure(404, "not found"));
      return Promise.resolve(answer).then((value) => (value instanceof Response ? value.clone() : jsonResponse(value)));
    }),
  );
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const Providers = ({ children }: { children: ReactNode }) => (
  <ContextMenuProvider>
    <ToastHost>{children}</ToastHost>
  </ContextMenuProvider>
);
const page = (props: Partial<Parameters<typeof ScenePage>[0]> = {}) => render(<ScenePage sceneId="scn_launch" worldId="scn_acme" {...props} />, { wrapper: Providers });
const requests = (method: string, path: string) => sent.filter((r) => r.method === method && r.path === path);

describe("the scene page", () => {
  it("shows the skeleton until the first fetch, and the error line in its place when that fails", async () => {
    let fail!: () => void;
    answers["GET /api/scenes/scn_launch/fetch"] = () => new Promise<Response>((resolve) => (fail = () => resolve(failure(503, "Service is resting"))));
    const { container } = page();
    expect(container.querySelector(".scene-skel")).not.toBeNull();
    act(() => fail());
    expect(await screen.findByText("Service is resting")).toHaveClass("error", "pad");
    expect(container.querySelector(".scene-skel")).toBeNull();
  });

  it("a failed rename says so and fetches the scene again; a refused audience switch goes back", async () => {
    page();
    await screen.findByRole("heading", { name: "Launch plan" });
    answers["PUT /api/scenes/scn_launch"] = failure(403, "Only owners rename");
    const fetches = () => sent.filter((r) => r.path.startsWith("/api/scenes/scn_launch/fetch"));
    const fetchesBefore = fetches().length;

    await userEvent.click(screen.getByRole("heading", { name: "Launch plan" }));
    await userEvent.clear(screen.getByRole("textbox", { name: "Scene name" }));
    await userEvent.type(screen.getByRole("textbox", { name: "Scene name" }), "Launch, renamed{Enter}");
    expect(await screen.findByText("Couldn't save: Only owners rename")).toBeInTheDocument();
    expect(requests("PUT", "/api/scenes/scn_launch").map((r) => r.body)).toEqual([{ name: "Launch, renamed" }]);
    await waitFor(() => expect(fetches().length).toBe(fetchesBefore + 1));
    expect(fetches().at(-1)?.path).toBe("/api/scenes/scn_launch/fetch?since=h1");
    expect(await screen.findByRole("heading", { name: "Launch plan" })).toBeInTheDocument();
    // The refetch that puts the name back keeps the reason on screen.
    expect(screen.getByText("Couldn't save: Only owners rename")).toBeInTheDocument();

    answers["PUT /api/scenes/scn_launch"] = failure(409, "The world keeps this scene shared");
    await userEvent.click(screen.getByRole("button", { name: /^Everyone in the world can see this/ }));
    await userEvent.click(screen.getByRole("radio", { name: /^Only people here/ }));
    expect(await screen.findByText("The world keeps this scene shared")).toBeInTheDocument();
    expect(requests("PUT", "/api/scenes/scn_launch").at(-1)?.body).toEqual({ isVisibleToOrg: false });
    expect(screen.getByRole("button", { name: /^Everyone in the world can see this/ })).toBeInTheDocument();
  });

  it("copies the link at once when the scene has a public layer, without a dry run", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    answers["GET /api/scenes/scn_launch/layer-chrome"] = { layers: [{ id: "l1", kind: "public", slug: "shared", name: "Public" }], layerDestinations: [] };
    answers["GET /api/scenes/scn_launch/fetch"] = snapshot({ assets: { changed: [note("ast_press", "Press note", { layer_slug: "shared" })], removed: [] } });
    answers["GET /api/scenes/scn_launch/share"] = { url: "http://svc.test/share/scene/scn_launch/t1" };
    page();
    await userEvent.click(await screen.findByRole("button", { name: "Copy link" }));
    expect(await screen.findByRole("button", { name: "Copied!" })).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith("http://svc.test/share/scene/scn_launch/t1");
    expect(sent.some((r) => r.path.includes("/share/publish"))).toBe(false);
  });

  it.each([
    ["a team cell dropped on Public", "public", null, "Brief (part) is with the team; move it to Public from its menu to publish it", []],
    ["a private cell dropped on the team", "shared", "private-usr_dev", "Only you see Brief (part): it reads through Launch brief, which is yours alone", []],
    ["a team cell dropped on Private", "mine", null, null, [{ layer: "mine" }]],
  ])("%s", async (_name, zone, slug, toast, moves) => {
    answers["GET /api/scenes/scn_launch/layer-chrome"] = { layers: [{ id: "l1", kind: "public", slug: "shared", name: "Public" }], layerDestinations: [] };
    answers["GET /api/scenes/scn_launch/fetch"] = snapshot({
      assets: { changed: [note("ast_brief", "Launch brief"), note("ast_press", "Press", { layer_slug: "shared" }), note("ast_mine", "Mine", { layer_slug: "private-usr_dev" })], removed: [] },
    });
    answers["POST /api/scenes/scn_launch/assets"] = note("ast_made", "Brief (part)", { layer_slug: slug });
    answers["POST /api/scenes/scn_launch/assets/ast_made/layer"] = { layer_slug: "private-usr_dev", layer_value: "mine" };
    const { container } = page();
    await screen.findByText("Mine");
    await waitFor(() => expect(container.querySelector('[data-layer-zone="public"]')).not.toBeNull());
    const target = partTargetAt(container.querySelector(`[data-layer-zone="${zone}"] [data-part-drop]`) ?? container.querySelector(`[data-part-drop="grid:${zone}"]`));
    expect(target).not.toBeNull();
    act(() => target!.drop({ sourceId: "ast_brief", sourceName: "Launch brief", ref: "rows[0] #1", name: "Brief (part)", becomes: "Table" }, 0, 0));

    await waitFor(() => expect(requests("POST", "/api/scenes/scn_launch/assets")).toHaveLength(1));
    expect(requests("POST", "/api/scenes/scn_launch/assets")[0].body).toEqual({ from: "ast_brief/rows[0]%20%231", view_config: { sort_order: 0, widget_size: 4, widget_rows: 2 } });
    await waitFor(() => expect(requests("POST", "/api/scenes/scn_launch/assets/ast_made/layer").map((r) => r.body)).toEqual(moves));
    if (toast) expect(await screen.findByText(toast)).toBeInTheDocument();
    else expect(screen.queryByText(/Only you see|is with the team/)).toBeNull();
  });

  it("an item dragged in from the add panel keeps its tile and its place when the stream pushes it before the add answers", async () => {
    const made = note("ast_docs", "acme/docs", { view_config: { widget_size: 4, widget_rows: 2 } });
    let answerAdd!: () => void;
    const make = () => new Promise<Cell>((resolve) => (answerAdd = () => resolve(made)));
    answers["PUT /api/scenes/scn_launch/assets/reorder"] = { ok: true };
    const { container } = page();
    await screen.findByText("Launch brief");
    await waitFor(() => expect(FakeEventSource.open()).toHaveLength(1));
    const target = partTargetAt(container.querySelector("[data-part-drop^='grid:']"));
    expect(target).not.toBeNull();
    act(() => target!.drop({ sourceId: "", sourceName: "GitHub", ref: "acme/docs", name: "acme/docs", becomes: "Repository", make }, 0, 0));

    // The service tells the stream of the new cell before the add's own answer arrives.
    act(() => FakeEventSource.open()[0].emit({ v: 1, kind: "delta", head: "h2", assets: { changed: [made], removed: [] } }));
    act(() => answerAdd());

    await waitFor(() => expect(requests("PUT", "/api/scenes/scn_launch/assets/reorder")).toHaveLength(1));
    expect(container.querySelector('[data-cell-slot="ast_docs"]')).not.toBeNull();
    const updates = (requests("PUT", "/api/scenes/scn_launch/assets/reorder")[0].body as { updates: { asset_id: string; view_config: { sort_order: number } }[] }).updates;
    expect(Object.fromEntries(updates.map((u) => [u.asset_id, u.view_config.sort_order]))).toEqual({ ast_docs: 0, ast_brief: 1 });
  });

  it("on the world page a message goes to the shell and no job or schedule is made here", async () => {
    answers["GET /api/scenes/scn_acme/fetch"] = snapshot({ scene: { name: "Acme Works" } });
    answers["GET /api/scenes/scn_acme/layer-chrome"] = { layers: [], layerDestinations: [] };
    const onAsk = vi.fn();
    render(<ScenePage sceneId="scn_acme" worldId="scn_acme" onAsk={onAsk} />, { wrapper: Providers });
    const box = await screen.findByRole("textbox", { name: "Message" });
    await waitFor(() => expect(box).toBeEnabled());
    expect(box).toHaveAttribute("placeholder", "Ask anything about Acme Works…");
    await userEvent.type(box, "What changed this week?{Enter}");
    expect(onAsk).toHaveBeenCalledWith({ message: "What changed this week?", file_urls: [] });
    expect(screen.queryByRole("complementary", { name: "Job" })).toBeNull();
    expect(sent.filter((r) => r.path.startsWith("/api/subscriptions"))).toEqual([]);
  });
});

describe("the open cell's sheet", () => {
  const metric = (id: string, name: string, rows: number): Cell => ({
    id,
    type: "tovrel/metric",
    name,
    widget_data: { type: "metric", value: 42, label: "this week" },
    view_config: { widget_size: 4, widget_rows: rows },
  });
  beforeEach(() => {
    answers["GET /api/scenes/scn_launch/fetch"] = snapshot({ assets: { changed: [metric("ast_visits", "Visitors", 2), metric("ast_board", "Board", 4)], removed: [] } });
  });
  afterEach(() => window.history.replaceState(null, "", "/"));
  const sheet = () => screen.getByRole("dialog", { name: "Visitors" });
  const chooseSettings = async (menuHolder: HTMLElement) => {
    await userEvent.click(within(menuHolder).getByRole("button", { name: "More" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: /Settings/ }));
  };

  it("asks about the cell in a new job, and brings the job back from behind the history", async () => {
    window.history.replaceState(null, "", "/?asset=ast_visits");
    page();
    const ask = await screen.findByRole("button", { name: /^Ask/ });
    expect(ask).toHaveAttribute("title", "New job about this");
    await userEvent.click(ask);
    expect(await screen.findByRole("complementary", { name: "Job" })).toHaveTextContent("New job");
    expect(screen.queryByRole("button", { name: /^Ask|Back to job/ })).toBeNull();

    await userEvent.click(within(screen.getByRole("complementary", { name: "Job" })).getByRole("button", { name: "More" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Scene activity" }));
    const back = await screen.findByRole("button", { name: "Back to job" });
    expect(back).toHaveAttribute("title", "Show the job beside this");
    await userEvent.click(back);
    expect(screen.getByRole("complementary", { name: "Job" })).toBeVisible();
    expect(screen.queryByRole("button", { name: "Back to job" })).toBeNull();
    expect(sheet()).toBeInTheDocument();
  });

  it("Settings on a small tile opens its sheet turned; Done and the sheet's own Settings turn it back and forth", async () => {
    const { container } = page();
    await screen.findByText("Visitors");
    const tile = container.querySelector<HTMLElement>('[data-asset-id="ast_visits"]')!;
    await chooseSettings(tile);
    await waitFor(() => expect(within(sheet()).getByRole("button", { name: "Done" })).toBeInTheDocument());

    await userEvent.click(within(sheet()).getByRole("button", { name: "Done" }));
    await waitFor(() => expect(within(sheet()).queryByRole("button", { name: "Done" })).toBeNull());
    await chooseSettings(sheet());
    expect(await within(sheet()).findByRole("button", { name: "Done" })).toBeInTheDocument();
  });

  it("Settings on a large tile turns the tile where it is and opens no sheet", async () => {
    const { container } = page();
    await screen.findByText("Board");
    const tile = container.querySelector<HTMLElement>('[data-cell-slot="ast_board"]')!;
    await chooseSettings(tile);
    expect(await within(tile).findByRole("button", { name: "Done" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: "Board" })).toBeNull();
  });
});

describe("what the page draws on each platform", () => {
  // Characters a desktop without a colour-emoji font shows as empty boxes.
  const PICTOGRAPH = /[\p{Extended_Pictographic}\p{Emoji_Presentation}\u{1F000}-\u{1FAFF}]|\uFE0F/u;
  const CONTROLS = "button, a, [role=button], [role=menuitem], [role=option], kbd";
  const pictographs = (root: ParentNode) =>
    [...root.querySelectorAll(CONTROLS)].flatMap((control) => [control.textContent ?? "", control.getAttribute("title") ?? ""]).filter((text) => PICTOGRAPH.test(text));
  const launch: SearchPlace = { scene: { id: "scn_launch", name: "Launch plan", parent_id: "scn_acme" }, worldSlug: "acme", sceneSlug: "launch-plan", worldName: "Acme" };

  async function spotlight() {
    window.history.replaceState(null, "", "/");
    const spot = (places: SearchPlace[]) => <SearchSpotlight open onClose={() => undefined} places={places} onStartJob={vi.fn()} worldName="Acme" />;
    // With nothing to list, the sheet shows its keys; with a place, its rows and the ask row.
    const view = render(spot([]), { wrapper: Providers });
    const empty = (await screen.findByText(/from anywhere/)).textContent;
    view.rerender(spot([launch]));
    await userEvent.setup().type(screen.getByRole("textbox", { name: "Search" }), "Launch");
    await screen.findByText("Start a job");
    return { ...view, empty };
  }

  /** The composer in every state that changes its buttons: an attachment, a schedule being edited, the agent at work. */
  function busyComposer() {
    const view = render(
      <Composer
        onSend={() => Promise.resolve()}
        onUploadFile={() => new Promise<string>(() => undefined)}
        transcribe={() => Promise.resolve("")}
        enableSchedule
        enablePrivate
        isStreaming
        onStop={() => undefined}
        editingSchedule={{ jobId: "job_1", title: "Weekly", prompt: "Sum up", schedule: { cron: "0 9 * * 1" } satisfies Schedule }}
        onDeleteSchedule={() => undefined}
        onCancelEditSchedule={() => undefined}
      />,
    );
    fireEvent.change(view.container.querySelector("input[aria-label=File]")!, { target: { files: [new File(["x"], "notes.txt")] } });
    return view;
  }

  it("the title bar, the composer and the spotlight draw no pictograph in any control", async () => {
    installFakeMedia();
    const { container } = page();
    await screen.findByRole("button", { name: "Record screen + voice" });
    await screen.findByRole("button", { name: "Voice input" });
    expect(pictographs(container.querySelector(".scene-nav")!)).toEqual([]);
    expect(pictographs(container.querySelector(".composer")!)).toEqual([]);
    cleanup();

    const busy = busyComposer();
    await screen.findByText("notes.txt");
    for (const name of ["Delete schedule", "Cancel editing", "Remove attachment", "Stop", "Schedule this job"]) screen.getByRole("button", { name });
    expect(pictographs(busy.container)).toEqual([]);
    cleanup();

    const search = await spotlight();
    expect(pictographs(document.body)).toEqual([]);
    search.unmount();
  });

  it.each([
    ["MacIntel", "⌘K", "⌘⏎"],
    ["Linux x86_64", "Ctrl K", "Ctrl ⏎"],
  ])("on %s the hints read %s and %s, as the shortcuts list", async (platform, palette, sendNow) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    installFakeMedia();
    const { container } = page();
    await screen.findByRole("textbox", { name: "Message" });
    const trigger = container.querySelector(".search-trigger")!;
    expect([trigger.textContent, trigger.getAttribute("title")]).toEqual([`Search or ask ${palette}`, `Search or ask (${palette})`]);
    cleanup();

    render(<Composer onSend={() => Promise.resolve()} />);
    await userEvent.setup().type(screen.getByRole("textbox", { name: "Message" }), "hello");
    expect(screen.getByRole("button", { name: "Send" })).toHaveAttribute("title", `Send (${sendNow})`);
    cleanup();

    const search = await spotlight();
    expect(search.empty).toContain(`${palette} from anywhere`);
    expect([...document.querySelectorAll("kbd")].map((key) => key.textContent)).toContain(sendNow);
  });
});
