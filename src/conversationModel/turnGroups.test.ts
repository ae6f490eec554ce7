import { describe, expect, it } from "vitest";
import type { ChatMessage, MessagePart, ToolCall } from "./records";
import { findInterstitials, groupTurns, mergeReasoning, staysInline } from "./turnGroups";

const call = (id: string, more: Partial<ToolCall> = {}): ToolCall => ({ id, name: "web_search", status: "completed", input: {}, ...more });
const tool = (t: ToolCall): MessagePart => ({ type: "tool", tool: t });
const text = (value: string): MessagePart => ({ type: "text", text: value });
const thought = (value: string): MessagePart => ({ type: "reasoning", text: value });
let counter = 0;
const agent = (...parts: MessagePart[]): ChatMessage => ({ id: `a${counter++}`, role: "assistant", parts });
const person = (value = "hi"): ChatMessage => ({ id: `u${counter++}`, role: "user", parts: [text(value)] });
const noPlanWaits = () => false;

const sentMail = (status: ToolCall["status"], more: Partial<ToolCall> = {}) =>
  call("mail", { name: "send_email", status, card: { as: "message", body: "body" }, input: { to: "a@x.com", body: "Hello" }, ...more });

describe("staysInline", () => {
  it.each([
    ["a question card", call("q", { status: "suspended", card: { as: "question" } }), true],
    ["a sign-in card, even finished", call("s", { card: { as: "sign_in" } }), true],
    ["a shown asset drawn inline", call("v", { name: "show_asset", output: { inlineRender: true } }), true],
    ["a shown asset not drawn inline", call("v", { name: "show_asset", output: {} }), false],
    ["a suspended call without a card keeps its buttons", call("x", { status: "suspended", target: "approval" }), true],
    ["the same call once completed", call("x"), false],
    ["a message card still to act on", sentMail("suspended"), true],
    ["a sent message card becomes a receipt", sentMail("completed"), false],
    ["a handoff card stays even when finished", sentMail("completed", { card: { as: "message", body: "body", sentBy: "Mia" } }), true],
    ["a payment page button stays", call("p", { name: "pay", card: { as: "pay" }, input: { label: "Pay now" } }), true],
    ["a finished transfer goes", call("p", { name: "pay", card: { as: "pay", to: "Bob" }, input: { transferAmount: 5 } }), false],
    ["a finished connect call stays as its card", call("c", { name: "tovrel_connect", output: { token: "t", url: "/connect/x" } }), true],
    ["a plan goes by the plan test", call("r", { name: "run_program", status: "running" }), false],
  ])("%s", (_name, subject, expected) => {
    expect(staysInline(subject, noPlanWaits)).toBe(expected);
  });
});

describe("groupTurns", () => {
  it("opens a turn at the agent's first message and closes it at a person's", () => {
    expect(groupTurns([person()], noPlanWaits)).toEqual([]);
    const messages = [person(), agent(text("a")), agent(text("b")), person(), agent(text("c"))];
    const turns = groupTurns(messages, noPlanWaits);
    expect(turns.map((turn) => [turn.first.id, turn.last.id])).toEqual([
      [messages[1].id, messages[2].id],
      [messages[4].id, messages[4].id],
    ]);
  });

  it("sends finished calls to the foot, with a plan standing for its children", () => {
    const plan = call("plan", { name: "run_program", status: "running", input: { program: [] } });
    const waiting = call("held", { status: "suspended", target: "approval" });
    const stepA = call("s1", { parentId: "plan" });
    const stepB = call("s2", { parentId: "plan", status: "running" });
    const messages = [person(), agent(tool(call("look")), tool(plan), tool(stepA), tool(stepB), tool(waiting))];
    const [turn] = groupTurns(messages, noPlanWaits);
    expect([...turn.footSet]).toEqual(["look", "plan", "s1", "s2"]);
    expect(turn.steps.map((c) => c.id)).toEqual(["look", "s1", "s2"]);
    expect(turn.programs.map((c) => c.id)).toEqual(["plan"]);
    expect(turn.children.get("plan")?.map((c) => c.id)).toEqual(["s1", "s2"]);

    const [kept] = groupTurns(messages, (c) => c.id === "plan");
    expect(kept.footSet.has("plan")).toBe(false);
    expect(kept.programs).toEqual([]);
  });
});

describe("findInterstitials", () => {
  it.each([
    ["a short remark before a search and an answer", [text("Let me look."), tool(call("s")), text("Found it.")], ["Let me look."]],
    ["no text after the call", [text("Let me look."), tool(call("s"))], []],
    ["a remark over two lines", [text("Let me\nlook."), tool(call("s")), text("Found it.")], []],
    ["a remark of 121 characters", [text("x".repeat(121)), tool(call("s")), text("Done.")], []],
    ["a step of a plan does not lead on", [text("Looking."), tool(call("s", { parentId: "p" })), text("Done.")], []],
    ["a wait does not lead on", [text("Waiting."), tool(call("w", { name: "await_event" })), text("Done.")], []],
    ["a card does not lead on", [text("Drafting."), tool(sentMail("completed")), text("Done.")], []],
    [
      "a plan with a Coming-up does not lead on",
      [text("Planning."), tool(call("r", { name: "run_program", input: { program: [{ op: "await_event" }] } })), text("Done.")],
      [],
    ],
  ])("%s", (_name, parts, expected) => {
    const marked = findInterstitials([person(), agent(...parts)]);
    expect(parts.filter((part) => marked.has(part)).map((part) => (part as { text: string }).text)).toEqual(expected);
  });

  it("a person's message ends what a later call can mark", () => {
    const remark = text("Sure.");
    const marked = findInterstitials([agent(remark), person(), agent(tool(call("s")), text("Done."))]);
    expect(marked.has(remark)).toBe(false);
  });
});

describe("mergeReasoning", () => {
  it("joins reasoning separated only by foot calls and blank text, and keeps runs split by what the flow draws", () => {
    const first = thought(" Check the inbox. ");
    const second = thought("Then the calendar.");
    const blank = thought("  ");
    const third = thought("Now answer.");
    const messages = [
      person(),
      agent(first, tool(call("foot")), text(" "), blank, second, text("Here is what I found."), third),
    ];
    const shown = mergeReasoning(messages, groupTurns(messages, noPlanWaits));
    expect(shown.get(first)).toBe("Check the inbox.\n\nThen the calendar.");
    expect(shown.has(second) && shown.get(second)).toBe(undefined);
    expect(shown.has(blank)).toBe(true);
    expect(shown.get(third)).toBe("Now answer.");
  });

  it("a call drawn in the flow closes the run", () => {
    const first = thought("Ask them.");
    const second = thought("Wait for it.");
    const messages = [person(), agent(first, tool(call("q", { status: "suspended", card: { as: "question" } })), second)];
    const shown = mergeReasoning(messages);
    expect([shown.get(first), shown.get(second)]).toEqual(["Ask them.", "Wait for it."]);
  });
});
