import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import type { Cell } from "../lib/types";
import { AssetExperienceFrame } from "./AssetExperienceFrame";
import { CellContext, type CellContextValue } from "./CellContext";
import type { FindTarget } from "./pageFinder";
import { buildExperienceContext, buildExperienceDocument, hasExperience, isFindableCell, tokenSubject } from "./experiences";

const BASE = "https://svc.test";
const note: Cell = { id: "ast_n", type: "tovrel/note", name: "Brief", fields: { content: "Hello", content_updated_at: "s0" } };
const todo: Cell = { id: "ast_t", type: "tovrel/todolist", name: "Todo", fields: { todos: [] } };

type Sent = { method: string; url: string; body: Record<string, unknown> | null };
let sent: Sent[];
let patchAnswer: () => Response;

beforeEach(() => {
  sent = [];
  patchAnswer = () => new Response("{}", { status: 200 });
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string, init: RequestInit = {}) => {
      const method = init.method ?? "GET";
      sent.push({ method, url, body: typeof init.body === "string" ? (JSON.parse(init.body) as Record<string, unknown>) : null });
      if (url.includes("/api/asset-experiences/")) return Promise.resolve(new Response("<html><head><title>x</title></head><body></body></html>"));
      if (url.includes("/members")) return Promise.resolve(new Response(JSON.stringify([{ user_id: "usr_a", email: "a@x" }, { user_id: "" }])));
      return Promise.resolve(patchAnswer());
    }),
  );
});
afterEach(() => {
  // Unmounting commits; that must still reach the stubbed service.
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const context: CellContextValue = { serverBaseUrl: BASE, authToken: "T", sceneId: "scn_1", theme: "light" };

async function mount(cell: Cell, props: Partial<Parameters<typeof AssetExperienceFrame>[0]> = {}, value = context) {
  const utils = render(
    <CellContext.Provider value={value}>
      <AssetExperienceFrame asset={cell} size="fullscreen" {...props} />
    </CellContext.Provider>,
  );
  const frame = await screen.findByTitle<HTMLIFrameElement>(cell.name);
  const posted = vi.spyOn(frame.contentWindow!, "postMessage");
  const send = (data: Record<string, unknown>, source: MessageEventSource | null = frame.contentWindow) =>
    act(() => {
      window.dispatchEvent(new MessageEvent("message", { data: { source: "tovrelExperience", ...data }, source, origin: "null" }));
    });
  vi.useFakeTimers();
  const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  const rerender = (next: Cell) =>
    utils.rerender(
      <CellContext.Provider value={value}>
        <AssetExperienceFrame asset={next} size="fullscreen" {...props} />
      </CellContext.Provider>,
    );
  return { ...utils, frame, posted, send, wait, rerender };
}

const patches = () => sent.filter((request) => request.method === "PATCH");
const postedTypes = (posted: { mock: { calls: unknown[][] } }) => posted.mock.calls.map(([message]) => (message as { type: string }).type);

describe("AssetExperienceFrame saving", () => {
  it("saves a draft 1.2 s after the last change and commits after 60 s", async () => {
    const { send, wait, posted } = await mount(note);
    send({ type: "change", content: "Hello w" });
    await wait(1_000);
    send({ type: "change", content: "Hello world", title: "Hello world" });
    await wait(1_199);
    expect(patches()).toHaveLength(0);
    await wait(1);
    expect(patches()).toHaveLength(1);
    expect(patches()[0].url).toBe(`${BASE}/api/scenes/scn_1/assets/ast_n`);
    expect(patches()[0].body).toMatchObject({ fields: { content: "Hello world" }, name: "Hello world", commit: false });
    expect(postedTypes(posted)).toContain("saved");

    await wait(60_000 - 1_200);
    expect(patches()).toHaveLength(2);
    expect(patches()[1].body).toMatchObject({ commit: true });
  });

  it("commits at once when the frame closes, reporting whether the note is empty", async () => {
    const onExit = vi.fn();
    const { send, wait, unmount } = await mount(note, { onExit });
    send({ type: "change", content: "   " });
    unmount();
    await wait(0);
    expect(onExit).toHaveBeenCalledWith({ empty: true });
    expect(patches().map((p) => p.body?.commit)).toEqual([true]);
  });

  it("sends nothing for a change that only moves the stamp, or for one from a read-only frame", async () => {
    const first = await mount(note);
    first.send({ type: "change", fields: { content: "Hello", content_updated_at: "s9" } });
    await first.wait(61_000);
    first.unmount();
    await first.wait(0);
    vi.useRealTimers();
    const readOnly = await mount(note, { readOnly: true });
    readOnly.send({ type: "change", content: "changed" });
    await readOnly.wait(61_000);
    readOnly.unmount();
    await readOnly.wait(0);
    expect(patches()).toHaveLength(0);
  });

  it("commits a to-do list 300 ms after the last change", async () => {
    const { send, wait } = await mount(todo, { size: "medium" });
    send({ type: "change", fields: { todos: [{ id: "1", text: "a" }] } });
    await wait(299);
    expect(patches()).toHaveLength(0);
    await wait(1);
    expect(patches().map((p) => p.body)).toEqual([{ fields: { todos: [{ id: "1", text: "a" }] }, commit: true }]);
  });

  it("does not send its own save's echo back to the page, but does send a change made elsewhere", async () => {
    const { send, wait, posted, rerender } = await mount(note);
    send({ type: "change", content: "Mine" });
    await wait(1_200);
    const ownStamp = (patches()[0].body!.fields as { content_updated_at: string }).content_updated_at;
    posted.mockClear();
    rerender({ ...note, fields: { content: "Mine", content_updated_at: ownStamp } });
    expect(postedTypes(posted)).not.toContain("setFields");
    rerender({ ...note, fields: { content: "Theirs", content_updated_at: "later" } });
    expect(posted).toHaveBeenCalledWith({ source: "tovrelHost", type: "setFields", fields: { content: "Theirs", content_updated_at: "later" } }, "*");
  });

  it("after a failed save tells the page and sends again on the next save step", async () => {
    patchAnswer = () => new Response("", { status: 503 });
    const { send, wait, posted } = await mount(note);
    send({ type: "change", content: "x" });
    await wait(1_200);
    expect(postedTypes(posted)).toContain("saveFailed");
    patchAnswer = () => new Response("{}");
    send({ type: "command", command: "done" });
    await wait(0);
    expect(patches().map((p) => p.body?.commit)).toEqual([false, true]);
  });

  it("keeps a file's name when the note's first line changes", async () => {
    const { send, wait } = await mount({ ...note, name: "notes.md" });
    send({ type: "change", content: "New title", title: "New title" });
    await wait(1_200);
    expect(patches()[0].body).not.toHaveProperty("name");
  });
});

describe("AssetExperienceFrame messages", () => {
  it("ignores a message from another window even with the experience's tag", async () => {
    const { send, wait } = await mount(note);
    send({ type: "change", content: "forged" }, window);
    await wait(61_000);
    expect(patches()).toHaveLength(0);
  });

  it("opens only http and https addresses", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const { send } = await mount(note);
    for (const url of ["javascript:alert(1)", "data:text/html,x", "file:///etc/passwd", "//evil.test"]) send({ type: "openUrl", url });
    expect(open).not.toHaveBeenCalled();
    send({ type: "openUrl", url: "HTTPS://a.test/x" });
    await act(async () => {});
    expect(open).toHaveBeenCalledWith("https://a.test/x", "_blank", "noopener,noreferrer");
  });

  it("hands a find target to the sheet once the page is ready and passes its reports on", async () => {
    const onFindTarget = vi.fn<(target: FindTarget) => void>();
    const onFindResult = vi.fn();
    const onFindOpen = vi.fn();
    const { send, posted } = await mount(note, { autoFocus: true, onFindTarget, onFindResult, onFindOpen });
    send({ type: "ready" });
    expect(postedTypes(posted)).toContain("focus");
    onFindTarget.mock.calls[0][0].find("brief");
    onFindTarget.mock.calls[0][0].step(-1);
    expect(posted).toHaveBeenCalledWith({ source: "tovrelHost", type: "find", query: "brief" }, "*");
    expect(posted).toHaveBeenCalledWith({ source: "tovrelHost", type: "findStep", by: -1 }, "*");
    send({ type: "findResult", count: 3, at: 1 });
    send({ type: "findOpen" });
    expect(onFindResult).toHaveBeenCalledWith({ count: 3, at: 1, positions: [] });
    expect(onFindOpen).toHaveBeenCalledOnce();
  });

  it("uploads a file the page sends and answers with the attachment", async () => {
    const uploadFile = vi.fn((file: File) => Promise.resolve({ url: `https://files.test/${file.name}`, name: file.name, size: file.size }));
    const { send, posted } = await mount(todo, { size: "medium" }, { ...context, uploadFile });
    send({ type: "uploadFile", todoId: "t1", dataUrl: "data:text/plain;base64,aGk=", name: "a.txt", mime: "text/plain", thumbnailDataUrl: "data:image/jpeg;base64,AA==" });
    send({ type: "uploadFile", todoId: "t2", name: "b.txt" });
    await act(async () => {});
    expect(posted).toHaveBeenCalledWith(
      {
        source: "tovrelHost",
        type: "uploadResult",
        todoId: "t1",
        attachment: { url: "https://files.test/a.txt", name: "a.txt", type: "text/plain", size: 2, thumbnail_url: "https://files.test/a.thumb.jpg" },
      },
      "*",
    );
    expect(posted).toHaveBeenCalledWith({ source: "tovrelHost", type: "uploadFailed", todoId: "t2" }, "*");
  });

  it("shows a plain failure when the page cannot be fetched", async () => {
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response("", { status: 500 }))));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <CellContext.Provider value={{ ...context, serverBaseUrl: "https://down.test" }}>
        <AssetExperienceFrame asset={note} size="fullscreen" />
      </CellContext.Provider>,
    );
    expect(await screen.findByText("Could not load.")).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("[AssetExperienceFrame] failed to load", "tovrel/note", expect.any(Error));
  });

  it("knows which cells have an experience, where, and which can be searched", () => {
    expect([hasExperience(note), hasExperience(note, "tile"), hasExperience(todo, "tile")]).toEqual([true, false, true]);
    expect(hasExperience({ ...note, widget_data: { type: "web", url: "https://a" } })).toBe(false);
    expect([isFindableCell(note), isFindableCell(todo), isFindableCell({ type: "tovrel/table" })]).toEqual([true, false, true]);
  });

  it("renders nothing for a note that is a web view", () => {
    const { container } = render(<AssetExperienceFrame asset={{ ...note, widget_data: { type: "web", url: "https://a" } }} size="fullscreen" />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("the experience document", () => {
  const hostile: Cell = { ...note, name: 'x"><script>', fields: { content: "</script><script>alert(1)</script><!--" } };
  const experienceContext = buildExperienceContext({ cell: hostile, sceneId: "scn_1", editable: true, size: "fullscreen", canUpload: false, members: [], token: null });

  it("keeps every field inside the one injected script, after the page's head tag", () => {
    const html = buildExperienceDocument('<!doctype html><HTML><Head lang="en"><meta charset="utf-8"></Head><body><script>own()</script></body></HTML>', experienceContext, `${BASE}/api/asset-experiences/tovrel/note/index.html`, { top: 10 });
    const doc = new DOMParser().parseFromString(html, "text/html");
    const scripts = doc.querySelectorAll("script");
    expect(scripts).toHaveLength(2);
    expect(scripts[1].textContent).toBe("own()");
    expect(doc.head.firstElementChild!.getAttribute("href")).toBe(`${BASE}/api/asset-experiences/tovrel/note/`);
    const script = scripts[0].textContent ?? "";
    expect(script).not.toMatch(/<\/script|<!--/i);
    const prefix = "window.__TOVREL_EXPERIENCE_CONTEXT=";
    const json = script.slice(prefix.length, script.indexOf(";(function(c)"));
    expect(script.startsWith(prefix)).toBe(true);
    expect((JSON.parse(json) as typeof experienceContext).asset.fields).toEqual(hostile.fields);
    expect(script).toContain("g.fields=c.asset.fields");
    expect(script.endsWith("window.__TOVREL_WEB=true;")).toBe(true);
    expect(doc.querySelector("style[data-tovrel-host-chrome]")!.textContent).toContain("--top-inset:10px;--note-top-inset:24px;--note-bottom-inset:48px");
  });

  it("goes in front of a page without a head, and carries no chrome on tiles", () => {
    const tile = { ...experienceContext, size: "small" as const };
    const html = buildExperienceDocument("<p>hi</p>", tile, `${BASE}/x/index.html`);
    expect(html.startsWith('<base href="https://svc.test/x/"><script>')).toBe(true);
    expect(html).not.toContain("data-tovrel-host-chrome");
  });

  it("reads the user from a signed three-part token only", () => {
    const payload = btoa(JSON.stringify({ sub: "usr_1" })).replace(/=+$/, "");
    expect(tokenSubject(`h.${payload}.s`)).toBe("usr_1");
    expect(tokenSubject("opaque-token")).toBeNull();
    expect(tokenSubject("h.%%%.s")).toBeNull();
    expect(tokenSubject(`h.${btoa(JSON.stringify({ sub: 5 }))}.s`)).toBeNull();
    expect(experienceContext.capabilities).toEqual(["readAsset", "updateAsset", "openUrl"]);
  });
});
