import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LimitedStorage, settle } from "../lib/testSupport";
import { ChatComposer } from "./ChatComposer";

const KEY = "tovrel.chat.composer.draft.";
const box = () => screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Message" });
const type = (text: string) => fireEvent.change(box(), { target: { value: text } });
const enter = (init: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(box(), { key: "Enter", ...init });

function deferred() {
  let resolve!: (value: boolean) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<boolean>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("ChatComposer", () => {
  it("keeps the draft per key, loads the new key's draft on a change, and removes it once sent", async () => {
    localStorage.setItem(`${KEY}b`, "draft of b");
    const onSend = vi.fn().mockResolvedValue(true);
    const { rerender } = render(<ChatComposer isStreaming={false} onSend={onSend} draftKey="a" />);
    type("hello a");
    expect(localStorage.getItem(`${KEY}a`)).toBe("hello a");
    rerender(<ChatComposer isStreaming={false} onSend={onSend} draftKey="b" />);
    expect(box().value).toBe("draft of b");
    rerender(<ChatComposer isStreaming={false} onSend={onSend} draftKey="a" />);
    expect(box().value).toBe("hello a");
    await act(() => settle(() => void enter()));
    expect(onSend).toHaveBeenCalledWith("hello a");
    expect(box().value).toBe("");
    expect(localStorage.getItem(`${KEY}a`)).toBeNull();
    expect(localStorage.getItem(`${KEY}b`)).toBe("draft of b");
  });

  it("without a key it keeps no draft", () => {
    render(<ChatComposer isStreaming={false} onSend={vi.fn()} />);
    type("x");
    expect(localStorage.length).toBe(0);
  });

  it.each([
    ["refuses", () => Promise.resolve(false)],
    ["throws", () => Promise.reject(new Error("offline"))],
  ])("when the service %s, the text and the draft stay", async (_name, outcome) => {
    render(<ChatComposer isStreaming={false} onSend={outcome} draftKey="k" />);
    type("  keep me  ");
    await act(() => settle(() => void enter()));
    expect(box().value).toBe("  keep me  ");
    expect(localStorage.getItem(`${KEY}k`)).toBe("  keep me  ");
  });

  it("text typed while a send is pending survives it, and a second Enter meanwhile sends nothing", async () => {
    const reply = deferred();
    const onSend = vi.fn(() => reply.promise);
    render(<ChatComposer isStreaming={false} onSend={onSend} draftKey="k" />);
    type("first");
    enter();
    type("first and more");
    enter();
    expect(onSend).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    await act(() => settle(() => reply.resolve(true)));
    expect(box().value).toBe("and more");
    expect(localStorage.getItem(`${KEY}k`)).toBe("and more");
  });

  it("a send that finishes after a switch of conversation clears only its own draft", async () => {
    const reply = deferred();
    const { rerender } = render(<ChatComposer isStreaming={false} onSend={() => reply.promise} draftKey="a" />);
    type("to a");
    enter();
    rerender(<ChatComposer isStreaming={false} onSend={() => reply.promise} draftKey="b" />);
    type("typing in b");
    await act(() => settle(() => reply.resolve(true)));
    expect(box().value).toBe("typing in b");
    expect(localStorage.getItem(`${KEY}a`)).toBeNull();
    expect(localStorage.getItem(`${KEY}b`)).toBe("typing in b");
  });

  it("while streaming the button reads … and Enter sends nothing", () => {
    const onSend = vi.fn();
    render(<ChatComposer isStreaming onSend={onSend} />);
    type("wait");
    enter();
    const button = screen.getByRole("button", { name: "Send" });
    expect(button).toHaveTextContent("…");
    expect(button).toBeDisabled();
    expect(onSend).not.toHaveBeenCalled();
  });

  it.each([
    ["Shift+Enter", { shiftKey: true }],
    ["Enter that confirms an input method's composition", { isComposing: true }],
    ["Enter reported by an input method as key 229", { keyCode: 229 }],
  ])("%s does not send", (_name, init) => {
    const onSend = vi.fn();
    render(<ChatComposer isStreaming={false} onSend={onSend} />);
    type("x");
    enter(init);
    expect(onSend).not.toHaveBeenCalled();
  });

  it("a blank text is not sent and the button stays off", () => {
    const onSend = vi.fn();
    render(<ChatComposer isStreaming={false} onSend={onSend} placeholder="Say it" />);
    expect(box()).toHaveAttribute("placeholder", "Say it");
    type("   ");
    enter();
    expect(onSend).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
  });

  it("a storage that fails costs only the draft", async () => {
    const full = new LimitedStorage(0);
    vi.spyOn(full, "getItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    vi.stubGlobal("localStorage", full);
    const onSend = vi.fn().mockResolvedValue(true);
    render(<ChatComposer isStreaming={false} onSend={onSend} draftKey="k" />);
    type("still works");
    await act(() => settle(() => void enter()));
    expect(onSend).toHaveBeenCalledWith("still works");
    expect(box().value).toBe("");
  });
});

describe("ChatComposer's height", () => {
  // A box whose text is 20 px a line, with a 1 px border: the browser's own numbers, which jsdom lacks.
  const LINE = 20;
  const lines = (area: HTMLTextAreaElement) => area.value.split("\n").length;
  beforeEach(() => {
    vi.spyOn(HTMLTextAreaElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLTextAreaElement) {
      return Math.max(lines(this) * LINE, parseFloat(this.style.height) - 2 || 0);
    });
    vi.spyOn(HTMLTextAreaElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLTextAreaElement) {
      return Math.max(0, (parseFloat(this.style.height) || LINE + 2) - 2);
    });
  });
  afterEach(() => vi.restoreAllMocks());

  it.each<[string, string[], string]>([
    ["a saved draft of three lines", [], "60px"],
    ["a new line makes it taller", ["a\nb\nc\nd"], "80px"],
    ["a line taken away makes it shorter", ["a\nb"], "40px"],
    ["everything taken away leaves one line", [""], "20px"],
    ["pasted text in the middle measures again", ["a\nb\nx\ny\nc"], "100px"],
  ])("%s", (_name, typed, height) => {
    localStorage.setItem(`${KEY}k`, "a\nb\nc");
    render(<ChatComposer isStreaming={false} onSend={vi.fn()} draftKey="k" />);
    for (const text of typed) type(text);
    expect(box().style.height).toBe(height);
  });

  it("keys that stay on the line leave the height alone, so the page is not laid out again", () => {
    render(<ChatComposer isStreaming={false} onSend={vi.fn()} draftKey="k" />);
    type("a\nb");
    const writes: string[] = [];
    new MutationObserver((records) => records.forEach(() => writes.push(box().style.height))).observe(box(), { attributeFilter: ["style"] });
    for (const text of ["a\nbc", "a\nbcd", "a\nbcde"]) type(text);
    return Promise.resolve().then(() => expect(writes).toEqual([]));
  });
});
