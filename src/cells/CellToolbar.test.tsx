import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { Cell } from "../lib/types";
import { CellToolbar, splitConfirmation } from "./CellToolbar";
import type { FrameChrome } from "./frameChrome";
import { useCellToolbar } from "./useCellToolbar";

const asset: Cell = {
  id: "ast_t",
  type: "tovrel/table",
  name: "Table",
  widget_data: {
    toolbar: [
      { id: "sync", title: "Sync" },
      { id: "wipe", title: "Wipe", confirm: "Wipe all rows? This cannot be undone.", destructive: true },
    ],
  },
};

function Harness({ page, runAction }: { page?: FrameChrome; runAction?: (id: string) => Promise<unknown> }) {
  const toolbar = useCellToolbar({ asset, page, runAction });
  return <CellToolbar toolbar={toolbar} buttonClassName="sheet-btn" />;
}

function deferred() {
  let settle!: { resolve: () => void; reject: (error: Error) => void };
  const promise = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

afterEach(() => vi.useRealTimers());

describe("cell toolbar", () => {
  it("shows the page's items before the cell's actions and sends page items to the page", () => {
    const page = { items: [{ id: "back", title: "Back", icon: "chevron.left" }], invoke: vi.fn(), announce: vi.fn() };
    render(<Harness page={page} runAction={vi.fn()} />);
    expect(screen.getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["Back", "Sync", "Wipe"]);
    expect(screen.getByRole("button", { name: "Back" })).not.toHaveAttribute("data-label");
    expect(screen.getByRole("button", { name: "Sync" })).toHaveAttribute("data-label");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(page.invoke).toHaveBeenCalledWith("back");
  });

  it("shows no actions without runAction, and nothing at all without items", () => {
    const { container } = render(<Harness />);
    expect(container).toBeEmptyDOMElement();
  });

  it("asks before an action with a confirmation; a second press or Cancel closes it without running", () => {
    const runAction = vi.fn(() => Promise.resolve());
    render(<Harness runAction={runAction} />);
    const wipe = screen.getByRole("button", { name: "Wipe" });
    expect(wipe).toHaveAttribute("data-destructive");

    fireEvent.click(wipe);
    const dialog = screen.getByRole("dialog", { name: "Wipe all rows?" });
    expect(dialog).toHaveTextContent("This cannot be undone.");
    expect(wipe).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(wipe);
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(wipe);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(runAction).not.toHaveBeenCalled();

    fireEvent.click(wipe);
    const verb = screen.getAllByRole("button", { name: "Wipe" }).find((b) => b.classList.contains("ctx-confirm-btn"))!;
    expect(verb).toHaveClass("danger");
    act(() => {
      fireEvent.click(verb);
    });
    expect(runAction).toHaveBeenCalledWith("wipe");
  });

  it("runs one action at a time and shows a failure on its button for 5 seconds", async () => {
    vi.useFakeTimers();
    const sync = deferred();
    const runAction = vi.fn((id: string) => (id === "sync" ? sync.promise : Promise.resolve()));
    render(<Harness runAction={runAction} />);

    fireEvent.click(screen.getByRole("button", { name: "Sync" }));
    const running = screen.getByRole("button", { name: "Sync…" });
    expect(running).toBeDisabled();
    expect(running).toHaveAttribute("data-state", "running");
    expect(running).toHaveAttribute("aria-busy", "true");
    fireEvent.click(screen.getByRole("button", { name: "Wipe" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(async () => {
      sync.reject(new Error("offline"));
      await sync.promise.catch(() => undefined);
    });
    const failed = screen.getByRole("button", { name: "Sync failed: offline" });
    expect(failed).toHaveAttribute("data-state", "failed");
    expect(failed).toBeEnabled();
    act(() => {
      vi.advanceTimersByTime(4_999);
    });
    expect(screen.getByRole("button", { name: "Sync failed: offline" })).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole("button", { name: "Sync" })).not.toHaveAttribute("data-state");
  });

  it("splits a confirmation at its first question", () => {
    expect(splitConfirmation("Sure? Really? Yes.")).toEqual({ title: "Sure?", body: "Really? Yes." });
    expect(splitConfirmation("Go on")).toEqual({ title: "Go on" });
  });
});
