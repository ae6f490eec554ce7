import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { QuestionCard } from "./QuestionCard";

const ask = (questions: unknown[], fields: Partial<ToolCall> = {}): ToolCall => ({
  id: "q1",
  name: "ask_user",
  input: { questions },
  status: "suspended",
  card: { as: "question" },
  ...fields,
});

const two = [
  { question: "Which region?", options: ["EU", "US"] },
  { question: "Which size?", options: [{ label: "Small", description: "1 CPU" }, "Large"] },
];

describe("QuestionCard, answering", () => {
  it("steps through single-choice questions, Back keeps the pick, and the last pick sends all answers", async () => {
    const onApprove = vi.fn().mockResolvedValue(undefined);
    const { container } = render(<QuestionCard call={ask(two)} onApprove={onApprove} />);
    expect(screen.getByText("1/2")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: /US/ }));
    expect(screen.getByText("Which size?")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("button", { name: /US/ })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByRole("button", { name: /US/ }));
    await userEvent.click(screen.getByRole("button", { name: /Small/ }));
    expect(onApprove).toHaveBeenCalledTimes(1);
    expect(onApprove).toHaveBeenCalledWith("q1", { result: { answers: { "Which region?": "US", "Which size?": "Small" } } });
    expect(container.querySelector(".tovrel-chat-ask.is-settled")).not.toBeNull();
    expect(screen.getByText("Small")).toBeInTheDocument();
  });

  it("typing after a pick clears it, and Enter sends the text", async () => {
    const onApprove = vi.fn().mockResolvedValue(undefined);
    render(<QuestionCard call={ask(two)} onApprove={onApprove} />);
    await userEvent.click(screen.getByRole("button", { name: /EU/ }));
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    await userEvent.type(screen.getByPlaceholderText("Something else"), "Asia");
    expect(screen.getByRole("button", { name: /EU/ })).toHaveAttribute("aria-pressed", "false");
    await userEvent.keyboard("{Enter}");
    await userEvent.type(screen.getByPlaceholderText("Something else"), "Medium{Enter}");
    expect(onApprove).toHaveBeenCalledWith("q1", { result: { answers: { "Which region?": "Asia", "Which size?": "Medium" } } });
  });

  it("a multiple-choice question sends picks in order, then the text; Done waits for a choice", async () => {
    const onApprove = vi.fn().mockResolvedValue(undefined);
    render(<QuestionCard call={ask([{ question: "Tags?", multiSelect: true, options: ["red", "blue"] }])} onApprove={onApprove} />);
    const done = screen.getByRole("button", { name: "Done" });
    expect(done).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: /blue/ }));
    await userEvent.click(screen.getByRole("button", { name: /red/ }));
    expect(screen.getByRole("button", { name: /red/ })).toHaveTextContent("✓");
    await userEvent.type(screen.getByPlaceholderText("Something else"), "green");
    await userEvent.click(done);
    expect(onApprove).toHaveBeenCalledWith("q1", { result: { answers: { "Tags?": ["blue", "red", "green"] } } });
  });

  it("a question without options focuses its input; a failed send keeps the card and its text", async () => {
    const onApprove = vi.fn().mockRejectedValue(new Error("500"));
    render(<QuestionCard call={ask([{ prompt: "Why?" }])} onApprove={onApprove} />);
    const input = screen.getByPlaceholderText("Type your answer");
    expect(input).toHaveFocus();
    await userEvent.type(input, "because");
    await userEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(onApprove).toHaveBeenCalledTimes(1);
    expect(screen.getByPlaceholderText("Type your answer")).toHaveValue("because");
  });
  it("a refused answer that puts the call back to suspended asks again with the picks kept", async () => {
    const onApprove = vi.fn().mockResolvedValue(undefined);
    const { container, rerender } = render(<QuestionCard call={ask(two)} onApprove={onApprove} />);
    await userEvent.click(screen.getByRole("button", { name: /US/ }));
    await userEvent.click(screen.getByRole("button", { name: /Large/ }));
    rerender(<QuestionCard call={ask(two, { status: "running" })} onApprove={onApprove} />);
    expect(container.querySelector(".tovrel-chat-ask.is-settled")).not.toBeNull();
    expect(screen.getByText("Large")).toBeInTheDocument();
    rerender(<QuestionCard call={ask(two)} onApprove={onApprove} />);
    expect(container.querySelector(".tovrel-chat-ask.is-settled")).toBeNull();
    expect(screen.getByRole("button", { name: /Large/ })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(screen.getByRole("button", { name: /US/ })).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByRole("button", { name: /US/ }));
    await userEvent.click(screen.getByRole("button", { name: /Large/ }));
    expect(onApprove).toHaveBeenCalledTimes(2);
    expect(onApprove).toHaveBeenLastCalledWith("q1", { result: { answers: { "Which region?": "US", "Which size?": "Large" } } });
  });
});

describe("QuestionCard, settled", () => {
  it.each([
    ["completed without answers", { status: "completed", output: "{}" }, ["No answer", "No answer"]],
    ["rejected", { status: "rejected", output: { answers: { "Which region?": "EU" } } }, ["Dismissed", "Dismissed"]],
    ["waiting on others", { waitingOn: { you: false, who: ["Ana", "Ben"] } }, ["Waiting on Ana, Ben", "Waiting on Ana, Ben"]],
  ] as const)("%s", (_name, fields, notes) => {
    render(<QuestionCard call={ask(two, fields as Partial<ToolCall>)} />);
    expect(screen.getAllByText(/^(No answer|Dismissed|Waiting on .*)$/).map((node) => node.textContent)).toEqual(notes);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("shows given answers with their option badges, and none for typed text", () => {
    const output = { answers: { "Which region?": "EU", "Which size?": "Huge" } };
    const { container } = render(<QuestionCard call={ask(two, { status: "completed", output })} />);
    const rows = [...container.querySelectorAll(".tovrel-chat-ask-answer")].map((row) => row.textContent);
    expect(rows).toEqual(["AEU", "Huge"]);
  });

  it("draws nothing when every question is malformed", () => {
    const { container } = render(<QuestionCard call={ask([{ options: ["x"] }, 3])} />);
    expect(container).toBeEmptyDOMElement();
  });
});
