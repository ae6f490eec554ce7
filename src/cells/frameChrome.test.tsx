import { describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { useFrameChrome, type FrameChrome } from "./frameChrome";

let chrome: FrameChrome;
function Harness({ src, enabled = true, top = 10 }: { src: string; enabled?: boolean; top?: number }) {
  const frame = useRef<HTMLIFrameElement>(null);
  chrome = useFrameChrome(frame, { src, insets: { top, right: 4 }, enabled });
  return <iframe ref={frame} title="f" />;
}

function setup(props: { src: string; enabled?: boolean }) {
  const utils = render(<Harness {...props} />);
  const frameWindow = utils.container.querySelector("iframe")!.contentWindow!;
  const posted = vi.spyOn(frameWindow, "postMessage");
  const send = (data: unknown) =>
    act(() => {
      window.dispatchEvent(new MessageEvent("message", { data, source: frameWindow, origin: "null" }));
    });
  return { ...utils, posted, send };
}

describe("useFrameChrome", () => {
  it("takes the page's toolbar, empties it for a new address, and posts the insets when they change", () => {
    const { posted, send, rerender } = setup({ src: "a" });
    send({ type: "tovrel:toolbar", items: [{ id: "x", title: "X" }, { id: 5 }] });
    expect(chrome.items).toEqual([{ id: "x", title: "X" }]);
    rerender(<Harness src="b" />);
    expect(chrome.items).toEqual([]);
    rerender(<Harness src="b" top={30} />);
    expect(posted).toHaveBeenLastCalledWith({ type: "tovrel:chrome", insets: { top: 30, right: 4 } }, "*");
  });

  it("ignores the toolbar and sends no insets while the chrome is off", () => {
    const { posted, send } = setup({ src: "a", enabled: false });
    send({ type: "tovrel:toolbar", items: [{ id: "x" }] });
    act(() => chrome.announce());
    expect(chrome.items).toEqual([]);
    expect(posted).not.toHaveBeenCalled();
  });

  it("sends the clipboard's text with an item that wants it, and the action alone when it cannot be read", async () => {
    const { posted, send } = setup({ src: "a" });
    send({ type: "tovrel:toolbar", items: [{ id: "paste", wants: "clipboardText" }, { id: "off", disabled: true }] });
    const readText = vi.fn().mockResolvedValueOnce("hello").mockRejectedValueOnce(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { value: { readText }, configurable: true });
    posted.mockClear();
    const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
    for (let press = 0; press < 2; press++)
      await act(async () => {
        chrome.invoke("paste");
        await settled();
      });
    chrome.invoke("off");
    chrome.invoke("unknown");
    expect(posted.mock.calls).toEqual([
      [{ type: "tovrel:toolbarAction", id: "paste", text: "hello" }, "*"],
      [{ type: "tovrel:toolbarAction", id: "paste" }, "*"],
    ]);
  });
});
