import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import type { CardActionSet } from "../conversationModel/cardKinds";
import { PlannedQueryCard, QueryCard } from "./QueryCard";

const input = { sql: "UPDATE orders SET status = 'paid' WHERE id = 7", database: "shop" };
const call = (fields: Partial<ToolCall> = {}): ToolCall => ({
  id: "q1",
  name: "postgres_execute",
  title: "Run SQL",
  input,
  status: "suspended",
  awaits: { form: "approve" },
  card: { as: "query" },
  ...fields,
});
const live = () => ({ approve: vi.fn<NonNullable<CardActionSet["approve"]>>(), reject: vi.fn<NonNullable<CardActionSet["reject"]>>() });
const verbChip = () => document.querySelector(".tovrel-chat-query-verb")!;

describe("QueryCard sheet", () => {
  it("follows an edit into a DELETE, Undo brings the update back, and approving sends the edited input once", async () => {
    const actions = live();
    render(<QueryCard call={call()} actions={actions} />);
    expect(verbChip()).toHaveTextContent("UPDATE");
    expect(verbChip()).toHaveAttribute("data-tone", "warn");
    expect(screen.getByText("PostgreSQL")).toBeInTheDocument();
    const area = screen.getByLabelText("Statement");
    fireEvent.change(area, { target: { value: "DELETE FROM orders WHERE id = 7" } });
    expect(verbChip()).toHaveAttribute("data-tone", "danger");
    expect(screen.getByRole("button", { name: "Delete from orders" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(screen.getByRole("button", { name: "Run update on orders" })).toBeInTheDocument();
    fireEvent.change(area, { target: { value: "DELETE FROM orders WHERE id = 7" } });
    const run = screen.getByRole("button", { name: "Delete from orders" });
    fireEvent.click(run);
    fireEvent.click(run);
    expect(actions.approve).toHaveBeenCalledExactlyOnceWith("q1", { overrideArgs: { ...input, sql: "DELETE FROM orders WHERE id = 7" } });
    expect(run).toBeDisabled();
  });

  it("puts the edit under the card's own key, and approves unchanged text without overrideArgs", () => {
    const actions = live();
    const own = call({ input: { statement: "SELECT 1", sql: "ignored" }, card: { as: "query", body: "statement" } });
    const view = render(<QueryCard call={own} actions={actions} />);
    fireEvent.change(screen.getByLabelText("Statement"), { target: { value: "SELECT 2" } });
    fireEvent.click(screen.getByRole("button", { name: "Run query" }));
    expect(actions.approve).toHaveBeenCalledWith("q1", { overrideArgs: { statement: "SELECT 2", sql: "ignored" } });
    view.unmount();
    const again = live();
    render(<QueryCard call={call()} actions={again} />);
    fireEvent.click(screen.getByRole("button", { name: "Run update on orders" }));
    expect(again.approve).toHaveBeenCalledWith("q1", {});
  });

  it("offers prefix rules for one statement, and not for several", async () => {
    const actions = live();
    render(<QueryCard call={call()} actions={actions} />);
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "Always allow UPDATE …this job",
      "Always allow UPDATE …this scene",
      "Always allow any Run SQLthis job",
      "Always allow any Run SQLthis scene",
    ]);
    await userEvent.keyboard("{Escape}");
    fireEvent.change(screen.getByLabelText("Statement"), { target: { value: "SELECT 1; DELETE FROM orders" } });
    expect(screen.getByRole("button", { name: "Run 2 statements" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    expect(screen.getAllByRole("menuitem")).toHaveLength(2);
    await userEvent.click(screen.getAllByRole("menuitem")[1]);
    expect(actions.approve).toHaveBeenCalledWith("q1", { overrideArgs: { ...input, sql: "SELECT 1; DELETE FROM orders" }, always: { scope: "scene" } });
  });

  it.each([
    ["one statement", "DELETE FROM logs", 4],
    ["several statements", "SELECT 1; DELETE FROM logs", 2],
    ["a writing subquery", "WITH d AS (DELETE FROM logs RETURNING id) SELECT * FROM d", 2],
    ["a leading comment", "-- tidy\nDELETE FROM logs", 2],
  ])("'Approve always…' for %s offers %i entries", async (_name, sql, entries) => {
    render(<QueryCard call={call({ input: { sql } })} actions={live()} />);
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    expect(screen.getAllByRole("menuitem")).toHaveLength(entries);
  });

  it("the held sheet shows the statement read-only", () => {
    render(<QueryCard call={call()} actions={{}} />);
    expect(screen.getByText(input.sql).tagName).toBe("PRE");
    expect(screen.getByText("Waiting for approval")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("QueryCard settled", () => {
  it.each<[string, Partial<ToolCall>, string]>([
    ["one row", { status: "completed", output: { rowCount: 1 } }, "Updated · 1 row"],
    ["three rows", { status: "completed", output: { content: JSON.stringify({ rowCount: 3 }) } }, "Updated · 3 rows"],
    ["no count", { status: "completed", output: "ok" }, "Updated"],
    ["rejected", { status: "rejected" }, "Not run"],
    ["failed", { status: "failed", error: "syntax error at or near x\nLINE 1" }, "Failed"],
    ["running after an edit", { status: "running", edited: true }, "Running"],
    ["running", { status: "running" }, "To run"],
  ])("%s", (_name, fields, chip) => {
    render(<QueryCard call={call(fields)} actions={live()} />);
    expect(document.querySelector(".tovrel-chat-draft-chip")).toHaveTextContent(chip);
  });

  it("shows the first line of a failure, the running line and the provider while running", () => {
    const view = render(<QueryCard call={call({ status: "failed", error: "syntax error\nLINE 1" })} actions={live()} />);
    expect(screen.getByText("syntax error")).toBeInTheDocument();
    view.rerender(<QueryCard call={call({ status: "running", edited: true })} actions={live()} />);
    expect(screen.getByText("Running query")).toBeInTheDocument();
    expect(document.querySelector(".tovrel-chat-draft-meta")).toHaveTextContent("PostgreSQL");
    expect(screen.getByText("edited")).toBeInTheDocument();
  });

  it("opens the statement by click or Enter", async () => {
    render(<QueryCard call={call({ status: "completed" })} actions={live()} />);
    const statement = screen.getByText(input.sql);
    await userEvent.click(statement);
    expect(statement).toHaveClass("is-open");
    statement.focus();
    await userEvent.keyboard("{Enter}");
    expect(statement).not.toHaveClass("is-open");
  });
});

describe("PlannedQueryCard", () => {
  it("reads a statement under query and shows placeholders", () => {
    render(<PlannedQueryCard card={{ as: "query" }} input={{ query: "DELETE FROM t WHERE id = ${steps.find.id}" }} title="Clean up" outcome="not-run" />);
    expect(verbChip()).toHaveTextContent("DELETE");
    expect(screen.getByText("DELETE FROM t WHERE id = ⟨id⟩")).toBeInTheDocument();
    expect(screen.getByText("Not run")).toBeInTheDocument();
    expect(screen.getByText("the plan ended before it")).toBeInTheDocument();
  });
});

describe("the query kind", () => {
  it("draws a call with a statement as its card", async () => {
    const { hasCard } = await import("../conversationModel/cardKinds");
    const { renderCard } = await import("./cardViews");
    expect(hasCard(call())).toBe(true);
    expect(hasCard(call({ input: { sql: "  " } }))).toBe(false);
    render(<>{renderCard(call(), live())}</>);
    expect(verbChip()).toHaveTextContent("UPDATE");
  });
});
