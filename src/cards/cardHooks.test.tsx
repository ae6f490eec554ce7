import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { useCardOrder, useCardWidget, useSlowRunning, useTurnBurst } from "./cardHooks";
import { rememberCardOrigin } from "./cardOrigins";
import { CardStack } from "./CardStack";
import type { CellCard } from "./cellCards";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const tick = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });
const step = (id: string, status: ToolCall["status"] = "completed"): ToolCall => ({ id, name: "notes_write", input: {}, status });
const card = (id: string, steps: ToolCall[] = [step(`${id}-1`)], type: string | undefined = "notes/doc"): CellCard => ({
  id,
  cell: { id, name: id.toUpperCase(), ...(type ? { type } : {}) },
  steps,
  out: steps.filter((s) => s.status === "running"),
  faces: [],
  touched: 0,
});

describe("useCardOrder", () => {
  it("brings working cards forward, no sooner than 650 ms after the last reorder, lifting a new first card", () => {
    const { result, rerender } = renderHook(({ cards }) => useCardOrder(cards, true), {
      initialProps: { cards: [card("a"), card("b"), card("c")] },
    });
    tick(0);
    expect(result.current.order).toEqual(["a", "b", "c"]);

    rerender({ cards: [card("a"), card("b"), card("c", [step("c1", "running")])] });
    tick(0);
    expect(result.current).toEqual({ order: ["c", "a", "b"], lifted: "c", shuffling: true });
    tick(240);
    expect(result.current.lifted).toBeUndefined();
    expect(result.current.shuffling).toBe(true);
    tick(190);
    expect(result.current.shuffling).toBe(false);

    // 430 ms after the first reorder another card starts: it waits out the rest of 650 ms.
    rerender({ cards: [card("a"), card("b", [step("b1", "running")]), card("c", [step("c1", "running")])] });
    tick(200);
    expect(result.current.order).toEqual(["c", "a", "b"]);
    tick(20);
    expect(result.current.order).toEqual(["c", "b", "a"]);
    expect(result.current.lifted).toBeUndefined();
  });

  it("leaves the order alone outside the row", () => {
    const { result } = renderHook(() => useCardOrder([card("a"), card("b", [step("b1", "running")])], false));
    tick(1000);
    expect(result.current.order).toEqual(["a", "b"]);
  });
});

describe("useSlowRunning", () => {
  it("adds a call after 250 ms of running, never one that stopped sooner, and keeps ids once added", () => {
    const { result, rerender } = renderHook(({ calls }) => useSlowRunning(calls), {
      initialProps: { calls: [step("quick", "running"), step("slow", "running")] },
    });
    tick(200);
    rerender({ calls: [step("quick"), step("slow", "running")] });
    tick(60);
    expect([...result.current]).toEqual(["slow"]);
    rerender({ calls: [step("quick"), step("slow")] });
    tick(500);
    expect([...result.current]).toEqual(["slow"]);
  });
});

describe("useTurnBurst", () => {
  it("starts a new burst with the first new call after the turn fell quiet", () => {
    const { result, rerender } = renderHook(({ calls }) => useTurnBurst(calls), { initialProps: { calls: [step("a", "running")] } });
    rerender({ calls: [step("a"), step("b", "running")] });
    expect(result.current.map((call) => call.id)).toEqual(["a", "b"]);
    rerender({ calls: [step("a"), step("b")] });
    expect(result.current.map((call) => call.id)).toEqual(["a", "b"]);
    rerender({ calls: [step("a"), step("b"), step("c", "running")] });
    expect(result.current.map((call) => call.id)).toEqual(["c"]);
  });
});

describe("useCardWidget", () => {
  const widgetAnswer = (data: unknown, status = 200) => new Response(JSON.stringify({ widget_data: data }), { status });
  const api = { baseUrl: "http://svc", authToken: "tok" };

  it("fetches at once, again 700 ms after a step finishes, and keeps the last widget through a failure", async () => {
    const fetch = vi.fn().mockResolvedValueOnce(widgetAnswer({ type: "table", rows: [["a"]] })).mockResolvedValueOnce(widgetAnswer(null, 500));
    vi.stubGlobal("fetch", fetch);
    const running = card("ast_1", [step("s1"), step("s2", "running")]);
    const { result, rerender } = renderHook(({ given }) => useCardWidget(given, api), { initialProps: { given: running } });
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch.mock.calls[0][0]).toBe("http://svc/api/assets/ast_1/widget");
    expect(fetch.mock.calls[0][1]).toMatchObject({ headers: { Authorization: "Bearer tok" } });
    expect(result.current).toEqual({
      version: 1,
      preview: { type: "table", data: { type: "table", rows: [["a"]] }, assetRef: { id: "ast_1", type: "notes/doc", name: "AST_1" } },
    });

    rerender({ given: card("ast_1", [step("s1"), step("s2")]) });
    await act(async () => vi.advanceTimersByTimeAsync(699));
    expect(fetch).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(result.current?.version).toBe(1);
  });

  it("never fetches for a provider card or without a service", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    renderHook(() => useCardWidget(card("provider:gmail", undefined, undefined), api));
    renderHook(() => useCardWidget(card("ast_2"), undefined));
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe("CardStack", () => {
  const props = {
    onToggle: vi.fn(),
    onFold: vi.fn(),
    onMore: vi.fn(),
    onOpen: vi.fn(),
    opOf: () => ({ text: "1 step", state: "resting" as const }),
    labelOf: (call: ToolCall) => call.name,
  };

  it("at rest is one button named by its cells", () => {
    render(<CardStack {...props} mode="pile" cards={[card("a"), card("b")]} />);
    const pile = screen.getByRole("button", { name: "2 cells from this turn: A, B" });
    fireEvent.click(pile);
    expect(props.onToggle).toHaveBeenCalled();
    expect(screen.getAllByRole("button")).toHaveLength(1);
  });

  it("fanned, folds from its own background or the Fold button, offers the rest beyond 12, and opens a card", () => {
    const cards = Array.from({ length: 15 }, (_, i) => card(`k${i}`));
    const { container } = render(<CardStack {...props} mode="fanned" cards={cards} />);
    fireEvent.click(screen.getByRole("button", { name: "K3" }));
    expect(props.onOpen).toHaveBeenCalledWith(cards[3], expect.anything(), undefined);
    expect(props.onFold).not.toHaveBeenCalled();
    fireEvent.click(container.querySelector(".tovrel-chat-cards")!);
    fireEvent.click(screen.getByRole("button", { name: "Fold" }));
    expect(props.onFold).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole("button", { name: "3 more" }));
    expect(props.onMore).toHaveBeenCalled();
  });

  it("flies a card in once from where it waited for approval, and never one it did not see waiting", () => {
    const flights = () => document.body.querySelectorAll(".tovrel-chat-flying").length;
    // The page has no animations here, which would remove each ghost at once; these keep them.
    Object.defineProperty(HTMLElement.prototype, "animate", { configurable: true, value: () => ({}) });
    onTestFinished(() => {
      delete (HTMLElement.prototype as Partial<HTMLElement>).animate;
      document.querySelectorAll(".tovrel-chat-flying").forEach((ghost) => ghost.remove());
    });
    const box = { left: 5, top: 5, width: 40, height: 40 } as DOMRect;
    rememberCardOrigin("w1", box);
    rememberCardOrigin("old1", box);
    const { rerender } = render(<CardStack {...props} mode="row" cards={[card("w", [step("w1", "suspended")]), card("old", [step("old1")])]} />);
    rememberCardOrigin("w1", box);
    expect(flights()).toBe(0);
    const settled = [card("w", [step("w1")]), card("old", [step("old1")])];
    rerender(<CardStack {...props} mode="row" cards={settled} />);
    expect(flights()).toBe(1);
    rememberCardOrigin("w1", box);
    rerender(<CardStack {...props} mode="row" cards={[...settled]} />);
    expect(flights()).toBe(1);
  });

  it("keeps cards in the page in first-seen order when the row reorders", () => {
    const { container, rerender } = render(<CardStack {...props} mode="row" cards={[card("a"), card("b")]} />);
    const before = [...container.querySelectorAll("[data-card]")];
    rerender(<CardStack {...props} mode="row" cards={[card("a"), card("b", [step("b1", "running")])]} />);
    tick(700);
    const after = [...container.querySelectorAll("[data-card]")];
    expect(after.map((node) => node.getAttribute("data-card"))).toEqual(["a", "b"]);
    expect(after[0]).toBe(before[0]);
    expect((after[1] as HTMLElement).style.transform).toContain("translate(0px, 8px)");
  });
});
