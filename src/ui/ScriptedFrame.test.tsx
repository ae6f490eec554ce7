import { describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { FRAME_SHELL_PATH } from "../lib/contentPolicy";
import { ScriptedFrame } from "./ScriptedFrame";

describe("ScriptedFrame", () => {
  it("frames the shell sandboxed and hands the document only to its own frame's ready shell", () => {
    const { container } = render(<ScriptedFrame title="View" html="<p>doc</p>" sandbox="allow-scripts" />);
    const frame = container.querySelector("iframe")!;
    expect(frame.getAttribute("src")).toBe(FRAME_SHELL_PATH);
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.hasAttribute("srcdoc")).toBe(false);
    const posted = vi.spyOn(frame.contentWindow!, "postMessage");
    const send = (data: unknown, source: MessageEventSource | null, origin = "null") =>
      window.dispatchEvent(new MessageEvent("message", { data, source, origin }));

    send({ type: "tovrel:frameShellReady" }, window);
    send({ type: "tovrel:frameShellReady" }, frame.contentWindow, window.location.origin);
    send({ type: "tovrel:other" }, frame.contentWindow);
    expect(posted).not.toHaveBeenCalled();
    send({ type: "tovrel:frameShellReady" }, frame.contentWindow);
    expect(posted.mock.calls).toEqual([[{ type: "tovrel:frameDocument", html: "<p>doc</p>" }, "*"]]);
  });
});
