import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { ApproveAlwaysMenu } from "./ApproveAlwaysMenu";
import { AttachmentChips, RecipientLine } from "./CardParts";
import { cardKinds, type CardActionSet, type CardKindName } from "../conversationModel/cardKinds";
import { cardViews } from "./cardViews";
import { DraftFoot, draftClassName, draftPhase, useDraftApproval } from "./draftLife";

const call = (fields: Partial<ToolCall> = {}): ToolCall => ({
  id: "c1",
  name: "run_shell",
  title: "Run command",
  input: { command: "git status" },
  status: "suspended",
  awaits: { form: "approve" },
  ...fields,
});

describe("ApproveAlwaysMenu", () => {
  it("offers the prefix rules, then the any rules, then the hint, and sends the chosen rule", async () => {
    const onChoose = vi.fn();
    render(<ApproveAlwaysMenu call={call()} input={{ command: "npm test" }} onChoose={onChoose} />);
    const toggle = screen.getByRole("button", { name: "Approve always…" });
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-expanded", "true");
    const items = screen.getAllByRole("menuitem").map((item) => item.textContent);
    expect(items).toEqual([
      "Always allow npm …this job",
      "Always allow npm …this scene",
      "Always allow any Run commandthis job",
      "Always allow any Run commandthis scene",
    ]);
    expect(screen.getByRole("menu")).toHaveTextContent("Scene rules show up in Scene Settings.");
    await userEvent.click(screen.getAllByRole("menuitem")[1]);
    expect(onChoose).toHaveBeenCalledWith({ scope: "scene", field: "command", prefix: "npm" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("offers only the any rules for a command that is not a plain word", async () => {
    render(<ApproveAlwaysMenu call={call({ title: undefined })} input={{ command: "ls; rm -rf ~" }} onChoose={() => undefined} />);
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.firstChild?.textContent)).toEqual([
      "Always allow any run_shell",
      "Always allow any run_shell",
    ]);
  });

  it("closes on Escape and on a press outside, listening only while open", async () => {
    const listen = vi.spyOn(document, "addEventListener");
    render(
      <>
        <ApproveAlwaysMenu call={call()} onChoose={() => undefined} />
        <p>outside</p>
      </>,
    );
    const pageListeners = () => listen.mock.calls.filter(([type]) => type === "mousedown" || type === "keydown").length;
    expect(pageListeners()).toBe(0);
    const toggle = screen.getByRole("button", { name: "Approve always…" });
    await userEvent.click(toggle);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    await userEvent.click(toggle);
    await userEvent.click(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
    listen.mockRestore();
  });
});

describe("AttachmentChips and RecipientLine", () => {
  it("shows three chips and a button for the rest, which shows them all", async () => {
    render(<AttachmentChips value={["a.pdf", "b.pdf", "c.pdf", "d.pdf"]} />);
    expect(screen.getByLabelText("4 attachments")).toHaveTextContent("4");
    expect(screen.getAllByTitle(/\.pdf$/)).toHaveLength(3);
    await userEvent.click(screen.getByRole("button", { name: "+1 more" }));
    expect(screen.getAllByTitle(/\.pdf$/)).toHaveLength(4);
  });

  it("shows no count beside a single attachment and nothing without one", () => {
    const { container, rerender } = render(<AttachmentChips value="https://x.test/files/one.pdf" />);
    expect(screen.getByLabelText("1 attachments")).toHaveTextContent(/^$/);
    rerender(<AttachmentChips value={[]} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("names the recipient in bold after the lead, with the edited mark", () => {
    render(<RecipientLine to="Ada" edited lead="Mail" />);
    expect(screen.getByText("Ada").tagName).toBe("B");
    expect(screen.getByText("Ada").parentElement).toHaveTextContent("Mail to Adaedited");
  });
});

describe("draft life", () => {
  it.each([
    ["may approve", call(), { approve: () => undefined }, "tovrel-chat-draft is-sheet tovrel-chat-query"],
    ["someone else approves", call(), {}, "tovrel-chat-draft is-sheet is-held tovrel-chat-query"],
    ["running", call({ status: "running", awaits: undefined }), { approve: () => undefined }, "tovrel-chat-draft tovrel-chat-query"],
    ["waiting for a secret", call({ awaits: { form: "secret" } }), { approve: () => undefined }, "tovrel-chat-draft is-settled tovrel-chat-query"],
  ])("%s", (_, given, actions, className) => {
    expect(draftClassName(draftPhase(given, actions), "tovrel-chat-query", given)).toBe(className);
  });

  function Sheet({ approve, edited }: { approve: NonNullable<CardActionSet["approve"]>; edited: Record<string, unknown> }) {
    const draft = useDraftApproval(call(), { approve, reject: () => undefined });
    return (
      <>
        {draft.sent && <span>sent</span>}
        <DraftFoot call={call()} edited={edited} onApprove={(always) => draft.approve(edited, always)} onDecline={draft.reject} approveLabel="Run" />
      </>
    );
  }

  it("approves with the edits only when something changed, and with the chosen rule", async () => {
    const approve = vi.fn<NonNullable<CardActionSet["approve"]>>();
    const { rerender } = render(<Sheet approve={approve} edited={{ command: "git status" }} />);
    await userEvent.click(screen.getByRole("button", { name: "Run" }));
    expect(approve).toHaveBeenLastCalledWith("c1", {});
    expect(screen.getByText("sent")).toBeInTheDocument();

    rerender(<Sheet approve={approve} edited={{ command: "git log" }} />);
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    await userEvent.click(within(screen.getByRole("menu")).getAllByRole("menuitem")[0]);
    expect(approve).toHaveBeenLastCalledWith("c1", {
      overrideArgs: { command: "git log" },
      always: { scope: "job", field: "command", prefix: "git" },
    });
  });
});

describe("cardViews", () => {
  it("gives every card kind a live and a planned view", () => {
    for (const kind of Object.keys(cardKinds) as CardKindName[]) {
      expect(cardViews[kind]?.live, kind).toBeTypeOf("function");
      expect(cardViews[kind]?.planned, kind).toBeTypeOf("function");
    }
  });
});
