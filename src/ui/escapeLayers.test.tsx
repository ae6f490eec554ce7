import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeTopLayer, openLayerCount, useEscapeLayer } from "./escapeLayers";

function Layer({ open, onClose }: { open: boolean; onClose: () => void }) {
  useEscapeLayer(open, onClose);
  return null;
}

function pressEscape(init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true, ...init });
  act(() => {
    document.body.dispatchEvent(event);
  });
  return event;
}

describe("escape layers", () => {
  afterEach(() => document.querySelectorAll("iframe").forEach((frame) => frame.remove()));

  it("closes one layer per press, the last opened first", () => {
    const closed: string[] = [];
    const sheet = render(<Layer open onClose={() => closed.push("sheet")} />);
    const menu = render(<Layer open onClose={() => closed.push("menu")} />);
    expect(pressEscape().defaultPrevented).toBe(true);
    expect(closed).toEqual(["menu"]);
    menu.unmount();
    pressEscape();
    expect(closed).toEqual(["menu", "sheet"]);
    sheet.unmount();
    expect(pressEscape().defaultPrevented).toBe(false);
    expect(closeTopLayer()).toBe(false);
  });

  it("ignores Escape with a modifier and removes a closed layer wherever it sits", () => {
    const bottom = vi.fn();
    const top = vi.fn();
    const first = render(<Layer open onClose={bottom} />);
    render(<Layer open onClose={top} />);
    pressEscape({ shiftKey: true });
    expect(top).not.toHaveBeenCalled();
    first.rerender(<Layer open={false} onClose={bottom} />);
    expect(openLayerCount()).toBe(1);
    expect(closeTopLayer()).toBe(true);
    expect(top).toHaveBeenCalledTimes(1);
    expect(bottom).not.toHaveBeenCalled();
  });

  it("calls the latest onClose without re-registering", () => {
    const older = vi.fn();
    const newer = vi.fn();
    const view = render(<Layer open onClose={older} />);
    view.rerender(<Layer open onClose={newer} />);
    closeTopLayer();
    expect(newer).toHaveBeenCalled();
    expect(older).not.toHaveBeenCalled();
    view.unmount();
  });

  it("takes tovrel:escape only from the page's own frames", () => {
    const onClose = vi.fn();
    const view = render(<Layer open onClose={onClose} />);
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const post = (source: MessageEventSource | null, type = "tovrel:escape") =>
      act(() => {
        window.dispatchEvent(new MessageEvent("message", { data: { type }, source }));
      });
    post(window);
    post(null);
    post(frame.contentWindow, "tovrel:other");
    expect(onClose).not.toHaveBeenCalled();
    post(frame.contentWindow);
    expect(onClose).toHaveBeenCalledTimes(1);
    view.unmount();
  });
});
