import { afterEach, describe, expect, it } from "vitest";
import { heldTileOf, holdTile, installPointerTracker, pointerPosition } from "./pointerTracker";

let uninstall: (() => void) | null = null;
afterEach(() => {
  uninstall?.();
  uninstall = null;
  document.body.innerHTML = "";
});

const post = (data: unknown, source: MessageEventSource | null) => window.dispatchEvent(new MessageEvent("message", { data, source }));

describe("pointerTracker", () => {
  it("takes a frame's pointer only from a frame of the page, with finite numbers, offset by the frame's place", () => {
    uninstall = installPointerTracker();
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    frame.getBoundingClientRect = () => ({ left: 100, top: 50, right: 300, bottom: 250, width: 200, height: 200, x: 100, y: 50, toJSON: () => ({}) });
    post({ type: "tovrel:pointer", x: 10, y: 20 }, frame.contentWindow);
    expect(pointerPosition()).toEqual({ x: 110, y: 70 });
    post({ type: "tovrel:pointer", x: Infinity, y: 0 }, frame.contentWindow);
    post({ type: "tovrel:pointer", x: "5", y: 0 }, frame.contentWindow);
    post({ type: "tovrel:pointer", x: 1, y: 1 }, window);
    post({ type: "tovrel:pointer", x: 1, y: 1 }, null);
    expect(pointerPosition()).toEqual({ x: 110, y: 70 });
  });

  it("lets go of the held tile once the pointer moves more than 4 pixels, or on a press", () => {
    uninstall = installPointerTracker();
    const grid = document.createElement("div");
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 10, clientY: 10, pointerType: "mouse" }));
    holdTile("ast_1", grid);
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 13, clientY: 12, pointerType: "mouse" }));
    expect(heldTileOf(grid)).toBe("ast_1");
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 16, clientY: 10, pointerType: "mouse" }));
    expect(heldTileOf(grid)).toBeNull();
    holdTile("ast_1", grid);
    window.dispatchEvent(new PointerEvent("pointerdown", {}));
    expect(heldTileOf(grid)).toBeNull();
  });

  it("forgets everything when the last user goes", () => {
    const first = installPointerTracker();
    uninstall = installPointerTracker();
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 5, clientY: 5, pointerType: "pen" }));
    first();
    expect(pointerPosition()).toEqual({ x: 5, y: 5 });
    uninstall();
    uninstall = null;
    expect(pointerPosition()).toBeNull();
  });
});
