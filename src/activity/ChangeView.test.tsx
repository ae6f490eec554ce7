import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { ChangeView } from "./ChangeView";

const api = { serverBaseUrl: "http://svc", authToken: "tok" };

type Route = (url: string, init: RequestInit) => Response | undefined;

function serve(versions: Record<string, unknown>, newest: () => string, extra?: Route) {
  const posts: unknown[] = [];
  vi.stubGlobal("fetch", (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = requestUrl(input);
    const answer = extra?.(url, init);
    if (answer) return Promise.resolve(answer);
    if (url.endsWith("/restore")) {
      posts.push(JSON.parse(init.body as string));
      return Promise.resolve(jsonResponse({ ok: true }));
    }
    if (url.includes("/versions?limit=1")) return Promise.resolve(jsonResponse({ versions: [{ ref: newest() }] }));
    const ref = decodeURIComponent(url.split("/versions/")[1] ?? "");
    return Promise.resolve(ref in versions ? jsonResponse(versions[ref]) : jsonResponse({ error: "no" }, { status: 404 }));
  });
  return posts;
}

afterEach(() => vi.unstubAllGlobals());

const cell = { id: "c1", name: "Budget", from: "v1", to: "v2" };
const sides = {
  v1: { fields: { html: "<p>old</p>", data: { total: 1 } } },
  v2: { fields: { html: "<p>new</p>", data: { total: 2 } } },
};

describe("ChangeView", () => {
  it("diffs each changed field under its label and undoes after a second click", async () => {
    const posts = serve(sides, () => "v2");
    const onChanged = vi.fn();
    render(<ChangeView entry={{ cells: [cell] }} api={api} onChanged={onChanged} />);
    expect(await screen.findByText("Its view")).toBeInTheDocument();
    expect(screen.getByText("Its value")).toBeInTheDocument();
    expect(screen.getByText("\u2212 <p>old</p>")).toBeInTheDocument();
    expect(screen.getByText("Brings back how it was just before.")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Undo this change" }));
    expect(posts).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Sure? Undo it" }));
    expect(await screen.findByText("Undone. It came back as a new version, so this can be undone too.")).toBeInTheDocument();
    expect(posts).toEqual([{ ref: "v1", layers: ["html", "value"] }]);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it("warns before undoing when the cell changed again since, then undoes over that newest version once confirmed", async () => {
    const posts = serve(sides, () => "v3");
    render(<ChangeView entry={{ cells: [cell] }} api={api} />);
    expect(await screen.findByText("It changed again since: undoing also takes those later changes back.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Undo this change" }));
    fireEvent.click(screen.getByRole("button", { name: "Sure? Undo it" }));
    expect(await screen.findByText("Undone. It came back as a new version, so this can be undone too.")).toBeInTheDocument();
    expect(posts).toEqual([{ ref: "v1", layers: ["html", "value"] }]);
  });

  it("sends nothing when a newer write arrives between drawing and confirming", async () => {
    let newest = "v2";
    const posts = serve(sides, () => newest);
    render(<ChangeView entry={{ cells: [cell] }} api={api} />);
    fireEvent.click(await screen.findByRole("button", { name: "Undo this change" }));
    newest = "v3";
    fireEvent.click(screen.getByRole("button", { name: "Sure? Undo it" }));
    expect(await screen.findByText("It changed again since: undoing also takes those later changes back.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Undo this change" })).toBeEnabled();
    expect(posts).toEqual([]);
  });

  it("shows a failed undo beside the button and lets it be tried again", async () => {
    serve(sides, () => "v2", (url) => (url.endsWith("/restore") ? jsonResponse({ error: "Cell is locked" }, { status: 409 }) : undefined));
    render(<ChangeView entry={{ cells: [cell] }} api={api} />);
    fireEvent.click(await screen.findByRole("button", { name: "Undo this change" }));
    fireEvent.click(screen.getByRole("button", { name: "Sure? Undo it" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Cell is locked");
    expect(screen.getByRole("button", { name: "Undo this change" })).toBeEnabled();
  });

  it("says when a side is no longer kept, and offers no undo", async () => {
    serve({ v2: sides.v2 }, () => "v2");
    render(<ChangeView entry={{ cells: [cell] }} api={api} />);
    expect(await screen.findByText("That version is older than what's kept, so it can't be shown.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Undo this change" })).toBeNull();
  });

  it("gives a made cell the Changes and View tabs, no undo, and frames the view isolated", async () => {
    serve(sides, () => "v2");
    render(<ChangeView entry={{ cells: [{ id: "c1", name: "New", made: true, to: "v2" }] }} api={api} />);
    const tabs = await screen.findAllByRole("tab");
    expect(tabs.map((tab) => tab.textContent)).toEqual(["Changes", "View"]);
    expect(screen.queryByRole("button", { name: "Undo this change" })).toBeNull();
    fireEvent.click(tabs[1]);
    const frame = screen.getByTitle("The view as it looked");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.hasAttribute("allow")).toBe(false);
    expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer");
  });

  it("leaves out a field that is empty on one side and absent on the other", async () => {
    serve({ v1: { fields: { html: "" } }, v2: { fields: {} } }, () => "v2");
    render(<ChangeView entry={{ cells: [cell] }} api={api} />);
    expect(await screen.findByText("Nothing a view, value or formula holds changed here.")).toBeInTheDocument();
  });

  it("shows four cells, then how many more", async () => {
    serve(sides, () => "v2");
    const cells = Array.from({ length: 6 }, (_, i) => ({ ...cell, id: `c${i}`, name: `Cell ${i}` }));
    render(<ChangeView entry={{ cells: [...cells, { id: "x", name: "no after" }] }} api={api} />);
    expect(screen.getByText("and 2 more cells")).toBeInTheDocument();
    await waitFor(() => expect(screen.getAllByRole("region")).toHaveLength(4));
  });
});
