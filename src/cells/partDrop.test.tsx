import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render } from "@testing-library/react";
import { partKey, partTargetAt, startPartDrag, useDropTarget, type DropTarget, type PartDrag } from "./partDrop";

describe("partKey", () => {
  it.each([
    ["plain path", "rows[3]/name", "ast_1/rows[3]/name"],
    ["space", "my sheet", "ast_1/my%20sheet"],
    ["hash and query", "a#b?c", "ast_1/a%23b%3Fc"],
    ["percent", "100%", "ast_1/100%25"],
    ["tab and newline", "a\tb\nc", "ast_1/a%09b%0Ac"],
    ["slashes and brackets stay", "x/[0]/y", "ast_1/x/[0]/y"],
  ])("%s", (_name, ref, key) => {
    expect(partKey({ sourceId: "ast_1", ref })).toBe(key);
  });
});

type Calls = string[];

function Target({ id, calls, label = id ?? "" }: { id: string | null; calls: Calls; label?: string }) {
  useDropTarget(id, {
    over: () => calls.push(`over ${label}`),
    leave: () => calls.push(`leave ${label}`),
    drop: (drag) => calls.push(`drop ${label} ${drag.name}`),
  });
  return null;
}

const drag: PartDrag = { sourceId: "ast_1", sourceName: "Sheet", ref: "rows[3]", name: "<b>Row 3</b>", becomes: "Live view" };

describe("startPartDrag", () => {
  let calls: Calls;
  let source: HTMLElement;
  let under: Element | null;
  let clicks: number;
  let capture: ReturnType<typeof vi.fn<(pointerId: number) => void>>;

  beforeEach(() => {
    calls = [];
    clicks = 0;
    under = null;
    document.body.innerHTML = '<div data-part-drop="a" id="a"></div><div data-part-drop="b" id="b"><span id="inside-b"></span></div><div id="nowhere"></div><button id="src">Row</button>';
    source = document.getElementById("src")!;
    capture = vi.fn<(pointerId: number) => void>();
    source.setPointerCapture = capture;
    source.releasePointerCapture = vi.fn();
    source.addEventListener("click", () => clicks++);
    document.elementFromPoint = () => under;
  });
  afterEach(() => {
    document.body.innerHTML = "";
    document.body.removeAttribute("data-part-dragging");
  });

  const down = (x = 0, y = 0, button = 0) => {
    const handler = (event: PointerEvent) => startPartDrag(event, drag);
    source.addEventListener("pointerdown", handler, { once: true });
    fireEvent.pointerDown(source, { pointerId: 1, button, clientX: x, clientY: y });
  };
  const moveOver = (id: string | null, x: number, y = 0) => {
    under = id ? document.getElementById(id) : null;
    fireEvent.pointerMove(source, { pointerId: 1, clientX: x, clientY: y });
  };
  const ghost = () => document.querySelector(".part-drag-ghost");

  it("stays a click when the pointer moves less than 4 px", () => {
    render(<Target id="a" calls={calls} />);
    down();
    moveOver("a", 3);
    expect(ghost()).toBeNull();
    fireEvent.pointerUp(source, { pointerId: 1, clientX: 3, clientY: 0 });
    fireEvent.click(source);
    expect(calls).toEqual([]);
    expect(clicks).toBe(1);
  });

  it("ignores every button but the first", () => {
    down(0, 0, 2);
    expect(capture).not.toHaveBeenCalled();
    moveOver("a", 40);
    expect(ghost()).toBeNull();
  });

  it("shows the name as text, leaves A before entering B, drops on B and swallows the click after", () => {
    render(
      <>
        <Target id="a" calls={calls} />
        <Target id="b" calls={calls} />
      </>,
    );
    down();
    moveOver("a", 10);
    expect(document.body.getAttribute("data-part-dragging")).toBe("1");
    expect(ghost()!.querySelector("b")).toBeNull();
    expect(ghost()!.textContent).toBe("<b>Row 3</b>Drop between cells for a Live view cell, or into the message");
    expect((ghost() as HTMLElement).style.transform).toBe("translate(22px, 10px)");
    moveOver("a", 12);
    under = document.getElementById("inside-b");
    fireEvent.pointerMove(source, { pointerId: 1, clientX: 30, clientY: 0 });
    fireEvent.pointerMove(source, { pointerId: 2, clientX: 90, clientY: 0 });
    fireEvent.pointerUp(source, { pointerId: 1, clientX: 30, clientY: 0 });
    fireEvent.click(source);
    expect(calls).toEqual(["over a", "over a", "leave a", "over b", "drop b <b>Row 3</b>"]);
    expect(clicks).toBe(0);
    expect(ghost()).toBeNull();
    expect(document.body.hasAttribute("data-part-dragging")).toBe(false);
  });

  it.each([
    ["a system cancel", (el: HTMLElement) => fireEvent.pointerCancel(el, { pointerId: 1 })],
    ["a lost capture when the element goes away", (el: HTMLElement) => {
      el.remove();
      fireEvent(document, new PointerEvent("lostpointercapture", { pointerId: 1, bubbles: true }));
    }],
  ])("%s leaves the target and cleans up", (_name, finish) => {
    render(<Target id="a" calls={calls} />);
    down();
    moveOver("a", 10);
    finish(source);
    expect(calls).toEqual(["over a", "leave a"]);
    expect(ghost()).toBeNull();
    expect(document.body.hasAttribute("data-part-dragging")).toBe(false);
    fireEvent.pointerUp(source, { pointerId: 1 });
    expect(calls).toEqual(["over a", "leave a"]);
  });

  it("calls nothing when released outside every target", () => {
    render(<Target id="a" calls={calls} />);
    down();
    moveOver("a", 10);
    moveOver("nowhere", 50);
    fireEvent.pointerUp(source, { pointerId: 1 });
    expect(calls).toEqual(["over a", "leave a"]);
  });

  it("gives the drop to the newest handlers of the current target", () => {
    const { rerender } = render(<Target id="a" calls={calls} label="first" />);
    down();
    moveOver("a", 10);
    rerender(<Target id="a" calls={calls} label="second" />);
    fireEvent.pointerUp(source, { pointerId: 1 });
    expect(calls).toEqual(["over first", "drop second <b>Row 3</b>"]);
  });
});

describe("useDropTarget", () => {
  it("keeps the later registration of an id when the earlier one goes away", () => {
    document.body.innerHTML = '<div data-part-drop="same"></div>';
    const calls: Calls = [];
    const first = render(<Target id="same" calls={calls} label="first" />);
    const second = render(<Target id="same" calls={calls} label="second" />);
    first.unmount();
    const found = partTargetAt(document.querySelector("[data-part-drop]")) as DropTarget;
    act(() => found.leave());
    expect(calls).toEqual(["leave second"]);
    second.unmount();
    expect(partTargetAt(document.querySelector("[data-part-drop]"))).toBeNull();
  });
});
