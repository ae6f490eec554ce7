import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { asListedStep, LiveStepList } from "./LiveStepList";
import type { ToolCall } from "../conversationModel/records";

const call = (id: string, name: string, fields: Partial<ToolCall> = {}): ToolCall => ({ id, name, input: {}, status: "completed", ...fields });
const rowNames = (container: HTMLElement) => [...container.querySelectorAll(".tovrel-chat-step .tovrel-chat-op-name")].map((element) => element.textContent);

describe("LiveStepList", () => {
  it("while windowed it keeps to the newest three rows, with the earlier ones behind a toggle", () => {
    const tools = ["fetch_a", "fetch_b", "fetch_c", "fetch_d"].map((name, index) => call(`c${index}`, name, index === 3 ? { status: "running" } : {}));
    const { container } = render(<LiveStepList tools={tools} windowed />);
    expect(rowNames(container)).toEqual(["Fetch B", "Fetch C", "Fetch D"]);
    fireEvent.click(screen.getByRole("button", { name: "1 earlier" }));
    expect(rowNames(container)).toEqual(["Fetch A", "Fetch B", "Fetch C", "Fetch D"]);
  });

  it("draws nothing without calls", () => {
    const { container } = render(<LiveStepList tools={[]} windowed />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("asListedStep", () => {
  it.each<[string, ToolCall, string]>([
    ["a titled plan reads as its title", call("p", "run_program", { input: { title: "Morning  brief", program: [{ op: "mail.send" }] } }), "Morning brief"],
    ["an untitled plan reads Working", call("p", "run_program", { input: { program: [] } }), "Working"],
    ["a blank title reads Working", call("p", "run_program", { input: { title: "  " } }), "Working"],
  ])("%s, without its program as input", (_name, plan, title) => {
    const listed = asListedStep(plan);
    expect(listed).toMatchObject({ id: "p", title, input: {} });
    const { container } = render(<LiveStepList tools={[listed]} windowed={false} />);
    expect(rowNames(container)).toEqual([title]);
    expect(container.querySelector(".tovrel-chat-op-summary")).toBeNull();
  });

  it("leaves other calls as they are", () => {
    const read = call("r", "notes_read", { input: { name: "Brief" } });
    expect(asListedStep(read)).toBe(read);
  });
});
