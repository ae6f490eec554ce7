import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { FRAME_SHELL_PATH } from "../lib/contentPolicy";
import { ScriptedFrame } from "./ScriptedFrame";

const send = (data: unknown, source: MessageEventSource | null, origin = "null") =>
  window.dispatchEvent(new MessageEvent("message", { data, source, origin }));

describe("ScriptedFrame", () => {
  it("frames the shell sandboxed and hands the document only to its own frame's ready shell", () => {
    const { container } = render(<ScriptedFrame title="View" html="<p>doc</p>" sandbox="allow-scripts" />);
    const frame = container.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe(FRAME_SHELL_PATH);
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.hasAttribute("srcdoc")).toBe(false);
    const posted = vi.spyOn(frame.contentWindow!, "postMessage");

    send({ type: "tovrel:frameShellReady" }, window);
    send({ type: "tovrel:frameShellReady" }, frame.contentWindow, window.location.origin);
    send({ type: "tovrel:other" }, frame.contentWindow);
    expect(posted).not.toHaveBeenCalled();
    send({ type: "tovrel:frameShellReady" }, frame.contentWindow);
    expect(posted.mock.calls).toEqual([[{ type: "tovrel:frameDocument", html: "<p>doc</p>" }, "*"]]);
  });

  // The shell asks for its document once, when it has loaded: a frame kept for new content
  // would go on showing the old document.
  it("gives new content a new frame, and only that frame's shell is handed it", () => {
    const { container, rerender } = render(<ScriptedFrame title="View" html="<p>old</p>" sandbox="allow-scripts" />);
    const old = container.querySelector("iframe")!;
    const oldWindow = old.contentWindow!;
    const postedToOld = vi.spyOn(oldWindow, "postMessage");

    rerender(<ScriptedFrame title="View" html="<p>new</p>" sandbox="allow-scripts" />);
    const frames = container.querySelectorAll("iframe");
    expect(frames).toHaveLength(1);
    expect(old.isConnected).toBe(false);
    const fresh = frames[0];
    const posted = vi.spyOn(fresh.contentWindow!, "postMessage");
    send({ type: "tovrel:frameShellReady" }, oldWindow);
    send({ type: "tovrel:frameShellReady" }, fresh.contentWindow);
    expect(postedToOld).not.toHaveBeenCalled();
    expect(posted.mock.calls).toEqual([[{ type: "tovrel:frameDocument", html: "<p>new</p>" }, "*"]]);
  });
});
