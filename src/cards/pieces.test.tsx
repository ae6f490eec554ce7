import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { settle } from "../lib/testSupport";
import { ChatApiContext } from "../conversationModel/contexts";
import { CopyButton, FileAttachment, MessageTime } from "./pieces";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete (window as { webkit?: unknown }).webkit;
});

const attach = (url: string, baseUrl = "http://svc.example:9") =>
  render(
    <ChatApiContext.Provider value={{ baseUrl, authToken: "t", onRefresh: () => {} }}>
      <FileAttachment url={url} />
    </ChatApiContext.Provider>,
  ).container.firstElementChild!;

describe("FileAttachment", () => {
  it("an image is a link around the picture", () => {
    const root = attach("https://f.example/p.PNG");
    expect(root.tagName).toBe("A");
    expect(root).toHaveAttribute("rel", "noopener noreferrer");
    expect(root.querySelector("img")).toHaveAttribute("src", "https://f.example/p.PNG");
  });

  it("a video is muted, inline, loads metadata only and takes its poster from the service", () => {
    const root = attach("https://f.example/clip.mov?sig=a&b=1") as HTMLVideoElement;
    expect(root.tagName).toBe("VIDEO");
    expect(root.muted).toBe(true);
    expect(root).toHaveAttribute("playsinline");
    expect(root).toHaveAttribute("preload", "metadata");
    expect(root.getAttribute("src")).toBe("https://f.example/clip.mov?sig=a&b=1#t=0.5");
    expect(root.getAttribute("poster")).toBe(
      `http://svc.example:9/v/frame?url=${encodeURIComponent("https://f.example/clip.mov?sig=a&b=1")}&t=0.5`,
    );
  });

  it("a sound is a named box without a player", () => {
    const root = attach("https://f.example/a/voice%20memo.mp3");
    expect(root.querySelector("audio")).toBeNull();
    expect(root).toHaveTextContent("voice memo.mp3");
  });

  it("a document is a link with its decoded name", () => {
    const root = attach("https://f.example/x/Q3.PDF?name=Q3%20report.pdf");
    expect(root.tagName).toBe("A");
    expect(root).toHaveTextContent("Q3 report.pdf");
  });

  it.each(["javascript:alert(1)//a.png", "file:///home/me/a.pdf", "data:video/mp4;base64,AA"])("%s loads and opens nothing", (url) => {
    const root = attach(url);
    expect(root.tagName).toBe("SPAN");
    expect(root.querySelector("a, img, video")).toBeNull();
  });
});

describe("MessageTime", () => {
  it("shows the clock for today, the day before it otherwise, and nothing for a bad time", () => {
    vi.useFakeTimers({ now: new Date(2026, 5, 10, 15, 0) });
    const { container, rerender } = render(<MessageTime time={new Date(2026, 5, 10, 9, 5).toISOString()} />);
    expect(container.textContent).toMatch(/^9:05/);
    rerender(<MessageTime time={new Date(2026, 5, 9, 9, 5).toISOString()} />);
    expect(container.textContent).toMatch(/^Yesterday, 9:05/);
    rerender(<MessageTime time="soon" />);
    expect(container.textContent).toBe("");
  });
});

describe("CopyButton", () => {
  it("writes to the clipboard and shows Copied for 1.5 s", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    render(<CopyButton text="the text" />);
    await act(() => settle(() => fireEvent.click(screen.getByRole("button", { name: "Copy message" }))));
    expect(writeText).toHaveBeenCalledWith("the text");
    expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
    act(() => void vi.advanceTimersByTime(1_500));
    expect(screen.getByRole("button", { name: "Copy message" })).toBeInTheDocument();
  });

  it("inside a native shell it posts to the shell instead", async () => {
    const postMessage = vi.fn();
    (window as { webkit?: unknown }).webkit = { messageHandlers: { tovrel: { postMessage } } };
    const writeText = vi.fn();
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    render(<CopyButton text="t" />);
    await act(() => settle(() => fireEvent.click(screen.getByRole("button", { name: "Copy message" }))));
    expect(postMessage).toHaveBeenCalledWith({ action: "copy", text: "t" });
    expect(writeText).not.toHaveBeenCalled();
  });
});
