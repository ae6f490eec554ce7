import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MessageList } from "./MessageList";
import type { ChatMessage } from "../conversationModel/records";
import { renderCounts } from "./renderParts";

afterEach(() => vi.useRealTimers());

const at = (day: number, hour: number) => new Date(2026, 5, day, hour, 0).toISOString();
const user = (id: string, text: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({ id, role: "user", parts: [{ type: "text", text }], ...extra });
const agent = (id: string, text: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({ id, role: "assistant", parts: text ? [{ type: "text", text }] : [], ...extra });
const dividers = () => [...document.querySelectorAll(".tovrel-chat-day-divider")].map((el) => el.textContent);
const authors = () => [...document.querySelectorAll(".tovrel-chat-author")].map((el) => el.textContent);

describe("MessageList", () => {
  it("draws a divider at each new day but none above a first message of today", () => {
    vi.useFakeTimers({ now: new Date(2026, 5, 10, 15, 0), toFake: ["Date"] });
    const { rerender } = render(<MessageList isStreaming={false} messages={[user("1", "a", { createdAt: at(10, 9) }), agent("2", "b", { createdAt: at(10, 10) })]} />);
    expect(dividers()).toEqual([]);
    rerender(
      <MessageList
        isStreaming={false}
        messages={[user("1", "a", { createdAt: at(9, 9) }), agent("2", "b", { createdAt: "bad" }), user("3", "c", { createdAt: at(10, 9) }), agent("4", "d", { createdAt: at(10, 9) })]}
      />,
    );
    expect(dividers()).toEqual(["Yesterday", "Today"]);
  });

  it("names authors when two people write, and otherwise only authors that are not people", () => {
    const ann = { kind: "human", userId: "u1", label: "ann@x" };
    const bot = { kind: "agent", label: "Scheduler" };
    const { rerender } = render(<MessageList isStreaming={false} messages={[user("1", "a", { author: ann }), user("2", "b", { author: bot })]} authorNames={{ u1: "Ann" }} />);
    expect(authors()).toEqual(["Scheduler"]);
    rerender(
      <MessageList
        isStreaming={false}
        messages={[user("1", "a", { author: ann }), user("2", "b", { author: { kind: "human", userId: "u2", label: "Bo" } })]}
        authorNames={{ u1: "Ann" }}
        authorAvatars={{ u1: "javascript:alert(1)", u2: "https://img.example/bo.png" }}
      />,
    );
    expect(authors()).toEqual(["Ann", "Bo"]);
    expect([...document.querySelectorAll(".tovrel-chat-avatar")].map((img) => img.getAttribute("src"))).toEqual(["https://img.example/bo.png"]);
  });

  it("leaves queued messages to the queue and draws the meta lines", () => {
    render(
      <MessageList
        isStreaming={false}
        messages={[user("1", "hello", { createdAt: at(10, 9) }), agent("2", "answer"), user("3", "later", { queued: "next" })]}
        queued={[{ id: "3", content: "later" }]}
      />,
    );
    expect(document.querySelectorAll(".tovrel-chat-msg")).toHaveLength(2);
    expect(document.querySelector(".tovrel-chat-queue")).toHaveTextContent("later");
    expect(screen.getAllByRole("button", { name: "Copy message" })).toHaveLength(2);
  });

  it.each<[string, ChatMessage[], boolean, string | null]>([
    ["thinking before the first part", [user("1", "q"), agent("2", "")], true, "thinking…"],
    ["working once parts arrive", [user("1", "q"), agent("2", "partial")], true, "working…"],
    [
      "hidden while a call of the last message runs",
      [user("1", "q"), { id: "2", role: "assistant", parts: [{ type: "tool", tool: { id: "c", name: "x", input: {}, status: "running" } }] }],
      true,
      null,
    ],
    ["hidden when nothing streams", [user("1", "q"), agent("2", "done")], false, null],
  ])("the indicator: %s", (_name, messages, streaming, text) => {
    render(<MessageList isStreaming={streaming} messages={messages} />);
    const row = document.querySelector(".tovrel-chat-working");
    if (text === null) expect(row).toBeNull();
    else expect(row).toHaveTextContent(text);
  });

  it("the streaming message has no meta line until it ends", () => {
    const messages = [user("1", "q"), agent("2", "partial")];
    const { rerender } = render(<MessageList isStreaming messages={messages} />);
    expect(document.querySelector("[data-message-id='2'] .tovrel-chat-meta")).toBeNull();
    rerender(<MessageList isStreaming={false} messages={messages} />);
    expect(document.querySelector("[data-message-id='2'] .tovrel-chat-meta")).not.toBeNull();
  });

  it.each([
    ["loading shows the skeleton", true, false, "status"],
    ["nothing loading shows the hint", false, false, "hint"],
    ["streaming hides the skeleton", true, true, "none"],
  ])("an empty conversation: %s", (_name, loading, streaming, shown) => {
    render(<MessageList isStreaming={streaming} isLoading={loading} messages={[]} emptyHint="Ask anything." />);
    expect(screen.queryByRole("status", { name: "Loading conversation" }) !== null).toBe(shown === "status");
    expect(document.querySelector(".tovrel-chat-empty") !== null).toBe(shown === "hint");
  });

  it("with 1,000 messages a streamed delta draws only the growing message", () => {
    const history: ChatMessage[] = Array.from({ length: 1_000 }, (_, i) => (i % 2 ? agent(`m${i}`, `answer ${i}`) : user(`m${i}`, `question ${i}`)));
    const approve = vi.fn();
    const reject = vi.fn();
    const answer = vi.fn();
    const cards = { answer };
    const streaming = [...history, agent("live", "The")];
    const { rerender } = render(<MessageList isStreaming messages={streaming} onApprove={approve} onReject={reject} cards={cards} />);
    renderCounts.renderParts = 0;
    rerender(<MessageList isStreaming messages={[...history, agent("live", "The answer")]} onApprove={approve} onReject={reject} cards={cards} />);
    expect(renderCounts.renderParts).toBe(1);
    expect(document.querySelector("[data-message-id='live']")).toHaveTextContent("The answer");
  });

  it("a long history that arrives at once shows its newest rows first, then draws each older row once", async () => {
    const history = Array.from({ length: 250 }, (_, i) => (i % 2 ? agent(`m${i}`, `answer ${i}`) : user(`m${i}`, `question ${i}`)));
    const drawn = () => [...document.querySelectorAll("[data-message-id]")].map((el) => el.getAttribute("data-message-id"));
    const { rerender } = render(<MessageList isStreaming messages={[user("ask", "load")]} />);
    renderCounts.renderParts = 0;
    rerender(<MessageList isStreaming messages={[...history, user("ask", "load")]} />);
    expect(drawn().at(-1)).toBe("ask");
    expect(drawn()).toContain("m249");
    expect(drawn()).not.toContain("m0");
    // Each older block is drawn a task apart: let tasks run until every row is drawn, however
    // slowly the machine runs them (a bound on turns, not on time).
    for (let turn = 0; turn < 500 && drawn().length < 251; turn++) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(drawn()).toEqual([...history.map((m) => m.id), "ask"]);
    expect(renderCounts.renderParts).toBe(251);
  });

  it("keeps the drawn rows, in order, as messages arrive and the turn ends", () => {
    const all = Array.from({ length: 76 }, (_, i) => (i % 2 ? agent(`m${i}`, `answer ${i}`) : user(`m${i}`, `question ${i}`)));
    const row = (id: string) => document.querySelector(`[data-message-id='${id}']`);
    const order = () => [...document.querySelectorAll("[data-message-id]")].map((el) => el.getAttribute("data-message-id"));
    const { rerender } = render(<MessageList isStreaming messages={all.slice(0, 74)} />);
    const kept = ["m0", "m24", "m25", "m73"].map((id) => [id, row(id)] as const);
    renderCounts.renderParts = 0;
    // Two messages more: one fills a block, the next starts another.
    rerender(<MessageList isStreaming={false} messages={all} />);
    for (const [id, element] of kept) expect(row(id)).toBe(element);
    expect(order()).toEqual(all.map((m) => m.id));
    // The new messages and the one that lost its streaming state.
    expect(renderCounts.renderParts).toBe(3);
  });
});
