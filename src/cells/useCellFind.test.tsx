import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect, useRef, useState } from "react";
import { readQueryParam } from "../lib/urlState";
import { FindBar, FindRail } from "./FindBar";
import { useCellFind, useFrameFind, usePageFind, type FindTarget } from "./useCellFind";

function PageSheet({ cellId = "ast_1", text = "copy one, copy two, copy three" }: { cellId?: string | null; text?: string }) {
  const find = useCellFind(cellId, true);
  const [root, setRoot] = useState<HTMLElement | null>(null);
  usePageFind(find, root);
  return (
    <div>
      {find.query !== null ? <FindBar find={find} /> : null}
      <button type="button" onClick={find.open}>
        Find
      </button>
      <FindRail find={find} />
      <div ref={setRoot} style={{ display: "contents" }}>
        <p>{text}</p>
      </div>
    </div>
  );
}

function TargetSheet({ target }: { target: FindTarget }) {
  const find = useCellFind("ast_1", true);
  const { attach } = find;
  useEffect(() => attach(target), [attach, target]);
  return find.query !== null ? <FindBar find={find} /> : <button onClick={find.open}>Find</button>;
}

const count = () => document.querySelector(".cell-find-count")!.textContent;
const pressEscape = () => fireEvent.keyDown(window, { key: "Escape" });

beforeEach(() => history.replaceState(null, "", "/w/s?asset=ast_1"));
afterEach(() => vi.useRealTimers());

describe("find in a cell", () => {
  it("counts, steps and closes with Escape when opened by the user", async () => {
    const user = userEvent.setup();
    render(<PageSheet />);
    await user.click(screen.getByRole("button", { name: "Find" }));
    const input = screen.getByRole("textbox", { name: "Find in this cell" });
    await user.type(input, "copy");
    expect(count()).toBe("1/3");
    expect(readQueryParam("find")).toBe("copy");
    expect(readQueryParam("q")).toBeNull();
    await user.keyboard("{Enter}");
    expect(count()).toBe("2/3");
    await user.keyboard("{Shift>}{Enter}{/Shift}{ArrowUp}");
    expect(count()).toBe("3/3");
    expect(document.querySelectorAll(".cell-find-rail span")).toHaveLength(3);
    expect(document.querySelector(".cell-find-rail span.now")).toBe(document.querySelectorAll(".cell-find-rail span")[2]);

    pressEscape();
    expect(screen.queryByRole("search")).toBeNull();
    expect(readQueryParam("find")).toBeNull();
  });

  it("opens from the address with the matches at once; typing rewrites q and Escape leaves find to the sheet", async () => {
    history.replaceState(null, "", "/w/s?asset=ast_1&find=copy&q=copy");
    const user = userEvent.setup();
    render(<PageSheet />);
    expect(count()).toBe("1/3");
    await user.type(screen.getByRole("textbox"), " t");
    expect([readQueryParam("find"), readQueryParam("q")]).toEqual(["copy t", "copy t"]);
    expect(count()).toBe("1/2");
    pressEscape();
    expect(screen.getByRole("search")).toBeInTheDocument();
  });

  it("says nothing for a blank query and 'No matches' for a query without any", async () => {
    const user = userEvent.setup();
    render(<PageSheet />);
    await user.click(screen.getByRole("button", { name: "Find" }));
    await user.type(screen.getByRole("textbox"), "   ");
    expect(count()).toBe("");
    await user.type(screen.getByRole("textbox"), "zebra");
    expect(count()).toBe("No matches");
  });

  it("tells the user when a view never answers", () => {
    vi.useFakeTimers();
    const target = { find: vi.fn(), step: vi.fn() };
    render(<TargetSheet target={target} />);
    fireEvent.click(screen.getByRole("button", { name: "Find" }));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "x" } });
    expect(target.find).toHaveBeenLastCalledWith("x");
    act(() => {
      vi.advanceTimersByTime(1_499);
    });
    expect(count()).toBe("");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(count()).toBe("Can't search this view");
  });

  it("opens by its key binding only while the cell can be searched, and Escape leaves the sheet open", async () => {
    const user = userEvent.setup();
    const { rerender } = render(<PageSheet cellId={null} />);
    await user.keyboard("{Control>}f{/Control}");
    expect(screen.queryByRole("search")).toBeNull();
    rerender(<PageSheet />);
    await user.keyboard("{Control>}f{/Control}");
    expect(screen.getByRole("search")).toBeInTheDocument();
    pressEscape();
    expect(screen.queryByRole("search")).toBeNull();
    expect(readQueryParam("asset")).toBe("ast_1");
  });

  it("forgets the query and the address parameter when the sheet closes", () => {
    history.replaceState(null, "", "/w/s?asset=ast_1&find=copy");
    const { rerender } = render(<PageSheet />);
    rerender(<PageSheet cellId={null} />);
    expect(screen.queryByRole("search")).toBeNull();
    expect(readQueryParam("find")).toBeNull();
  });
});

function FrameSheet() {
  const find = useCellFind("ast_1", true);
  const frame = useRef<HTMLIFrameElement>(null);
  useFrameFind(find, frame);
  return (
    <>
      {find.query !== null ? <FindBar find={find} /> : null}
      <iframe ref={frame} title="page" />
    </>
  );
}

describe("find in a framed page", () => {
  it("hosts the page's search through its messages", async () => {
    const user = userEvent.setup();
    render(<FrameSheet />);
    const frameWindow = screen.getByTitle("page").ownerDocument.querySelector("iframe")!.contentWindow!;
    const posted = vi.spyOn(frameWindow, "postMessage");
    const send = (data: object, source: MessageEventSource = frameWindow) =>
      act(() => {
        window.dispatchEvent(new MessageEvent("message", { data, source, origin: "null" }));
      });

    send({ type: "tovrel:find-open" }, window);
    expect(screen.queryByRole("search")).toBeNull();
    send({ type: "tovrel:find-ready" });
    expect(posted).toHaveBeenCalledWith({ type: "tovrel:find-host" }, "*");
    send({ type: "tovrel:find-open" });
    await user.type(screen.getByRole("textbox"), "ab");
    expect(posted).toHaveBeenLastCalledWith({ type: "tovrel:find", q: "ab" }, "*");
    send({ type: "tovrel:find-result", count: 4, at: 1 });
    expect(count()).toBe("2/4");
    await user.keyboard("{ArrowDown}");
    expect(posted).toHaveBeenLastCalledWith({ type: "tovrel:find-step", by: 1 }, "*");
  });
});
