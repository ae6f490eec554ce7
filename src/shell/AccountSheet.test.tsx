import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase } from "../lib/server";
import { AccountSheet } from "./AccountSheet";

describe("AccountSheet", () => {
  beforeEach(() => {
    localStorage.clear();
    setServerBase("https://acme.example");
  });
  afterEach(() => document.querySelectorAll("iframe.stray").forEach((frame) => frame.remove()));

  it("acts only on messages from its own frame and the service's origin", () => {
    const handlers = { onClose: vi.fn(), onSignedOut: vi.fn(), onOpenScene: vi.fn() };
    render(<AccountSheet open address="1" {...handlers} />);
    const frame = document.querySelector<HTMLIFrameElement>("iframe.account-frame")!;
    expect(frame).toHaveAttribute("title", "Settings");
    expect(frame.closest(".card-sheet")).toHaveClass("settings-panel");
    const stray = document.createElement("iframe");
    stray.className = "stray";
    document.body.append(stray);
    const post = (data: unknown, origin: string, source: MessageEventSource | null) =>
      act(() => {
        window.dispatchEvent(new MessageEvent("message", { data, origin, source }));
      });

    post({ type: "tovrel:close" }, "https://acme.example", stray.contentWindow);
    post({ type: "tovrel:close" }, "https://evil.example", frame.contentWindow);
    post({ type: "tovrel:open-scene", path: 7 }, "https://acme.example", frame.contentWindow);
    expect(handlers.onClose).not.toHaveBeenCalled();
    expect(handlers.onOpenScene).not.toHaveBeenCalled();

    post({ type: "tovrel:open-scene", path: "/acme/launch" }, "https://acme.example", frame.contentWindow);
    post({ type: "tovrel:signed-out" }, "https://acme.example", frame.contentWindow);
    post({ type: "tovrel:close" }, "https://acme.example", frame.contentWindow);
    expect(handlers.onOpenScene).toHaveBeenCalledWith("/acme/launch");
    expect(handlers.onSignedOut).toHaveBeenCalledTimes(1);
    expect(handlers.onClose).toHaveBeenCalledTimes(1);
  });

  it("is a small form card for a claim", () => {
    render(<AccountSheet open address="?claim=abc" onClose={() => {}} onSignedOut={() => {}} onOpenScene={() => {}} />);
    const card = document.querySelector(".card-sheet")!;
    expect(card).toHaveClass("card-form");
    expect(card).not.toHaveClass("settings-panel");
    expect(card.querySelector("iframe")!.getAttribute("src")).toBe("https://acme.example/account?claim=abc&embed=1");
  });
});
