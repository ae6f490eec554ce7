import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DockEdge } from "./DockEdge";
import { createDockStore, dockSnapshot, dockStore, storedDockWidth } from "./dockStore";

function setWindowWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
  window.dispatchEvent(new Event("resize"));
}

beforeEach(() => localStorage.clear());
afterEach(() => document.documentElement.classList.remove("dock-column"));

describe("dock snapshot", () => {
  it.each([
    ["a 1,300 px window beside a 264 px sidebar", 1300, 264, 460, { present: true, width: 460, max: 556 }],
    ["a 1,100 px window leaves too little", 1100, 264, 460, { present: false, width: 420, max: 420 }],
    ["a collapsed sidebar makes room", 1100, 60, 460, { present: true, width: 460, max: 560 }],
    ["a preferred width wider than the room", 1194, 264, 500, { present: true, width: 450, max: 450 }],
    ["no window", null, 264, 500, { present: false, width: 500, max: 500 }],
  ])("%s", (_name, windowWidth, sidebar, preferred, expected) => {
    expect(dockSnapshot(windowWidth, sidebar, preferred)).toEqual(expected);
  });

  it.each([
    [null, 460],
    ["300", 460],
    ["abc", 460],
    ["", 460],
    ["420", 420],
    ["500", 500],
  ])("stored width %s reads as %s", (stored, width) => {
    if (stored !== null) localStorage.setItem("tovrel.dockWidth", stored);
    expect(storedDockWidth()).toBe(width);
  });
});

describe("dock store", () => {
  it("tells the html element, and notifies only when an outcome changes", () => {
    setWindowWidth(1100);
    const store = createDockStore();
    expect(document.documentElement.classList.contains("dock-column")).toBe(false);
    let calls = 0;
    store.subscribe(() => calls++);
    store.setSidebarWidth(60);
    expect(store.getSnapshot()).toEqual({ present: true, width: 460, max: 560 });
    expect(document.documentElement.classList.contains("dock-column")).toBe(true);
    expect(document.documentElement.style.getPropertyValue("--job-dock-w")).toBe("460px");
    expect(calls).toBe(1);
    setWindowWidth(1101); // max moves: one more notice
    setWindowWidth(1101); // nothing moves
    expect(calls).toBe(2);
    store.setSidebarWidth(264);
    expect(document.documentElement.classList.contains("dock-column")).toBe(false);
  });

  it("keeps a stored width that does not fit until the user resizes", () => {
    localStorage.setItem("tovrel.dockWidth", "500");
    setWindowWidth(264 + 480 + 450);
    const store = createDockStore();
    expect(store.getSnapshot().width).toBe(450);
    expect(localStorage.getItem("tovrel.dockWidth")).toBe("500");
    store.setWidth(430.4);
    store.save();
    expect(localStorage.getItem("tovrel.dockWidth")).toBe("430");
  });
});

function Panel() {
  const [open, setOpen] = useState(true);
  return (
    <div>
      {open ? <DockEdge open={open} onCollapse={() => setOpen(false)} /> : <button onClick={() => setOpen(true)}>Reopen</button>}
    </div>
  );
}

describe("DockEdge", () => {
  beforeEach(() => {
    setWindowWidth(1600);
    dockStore.setSidebarWidth(264);
    act(() => dockStore.reset());
  });

  it.each([
    ["a candidate of 347 collapses", 347, true],
    ["a candidate of 348 does not", 348, false],
  ])("%s", (_name, candidate, collapses) => {
    render(<Panel />);
    const edge = screen.getByRole("separator", { name: "Resize panel" });
    act(() => dockStore.setWidth(500));
    fireEvent.pointerDown(edge, { clientX: 1000, pointerId: 1 });
    fireEvent.pointerMove(edge, { clientX: 1000 + (500 - candidate), pointerId: 1 });
    expect(document.body.classList.contains("dock-collapsing")).toBe(collapses);
    fireEvent.pointerUp(edge, { clientX: 1000 + (500 - candidate), pointerId: 1 });
    expect(document.body.classList.contains("dock-resizing")).toBe(false);
    if (collapses) {
      expect(screen.queryByRole("separator")).toBeNull();
      expect(localStorage.getItem("tovrel.dockWidth")).toBe("500");
      act(() => dockStore.setWidth(600)); // someone else resized meanwhile
      fireEvent.click(screen.getByText("Reopen"));
      expect(dockStore.getSnapshot().width).toBe(500);
    } else {
      expect(screen.getByRole("separator")).toHaveAttribute("aria-valuenow", "420");
    }
  });

  it("moves by keys, clamps to its range and resets on double click", () => {
    render(<Panel />);
    const edge = screen.getByRole("separator", { name: "Resize panel" });
    fireEvent.keyDown(edge, { key: "ArrowLeft" });
    expect(edge).toHaveAttribute("aria-valuenow", "476");
    fireEvent.keyDown(edge, { key: "ArrowRight", shiftKey: true });
    expect(edge).toHaveAttribute("aria-valuenow", "420");
    fireEvent.keyDown(edge, { key: "End" });
    expect(edge).toHaveAttribute("aria-valuenow", String(1600 - 264 - 480));
    expect(localStorage.getItem("tovrel.dockWidth")).toBe(String(1600 - 264 - 480));
    fireEvent.keyDown(edge, { key: "Home" });
    expect(edge).toHaveAttribute("aria-valuenow", "420");
    fireEvent.doubleClick(edge);
    expect(edge).toHaveAttribute("aria-valuenow", "460");
    expect(localStorage.getItem("tovrel.dockWidth")).toBe("460");
  });
});
