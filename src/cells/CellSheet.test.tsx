import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Cell } from "../lib/types";
import { CellSheet } from "./CellSheet";
import { CellTile } from "./CellTile";

const list: Cell = {
  id: "ast_l",
  type: "tovrel/list",
  name: "Inbox",
  widget_data: {
    type: "list",
    items: [
      { id: "m1", title: "Invoice", content: "Pay **by Friday**", details: [{ key: "From", value: "Ana" }] },
      { id: "m2", title: "Lunch" },
    ],
  },
};

const escape = () => act(() => void fireEvent.keyDown(window, { key: "Escape" }));

describe("CellSheet", () => {
  it("opens a list item's detail, goes back on the first Escape and closes on the second", () => {
    const onClose = vi.fn();
    render(<CellSheet asset={list} onClose={onClose} />);
    const rows = screen.getAllByRole("listitem");
    expect(within(rows[1]).queryByRole("button")).toBeNull();
    fireEvent.click(within(rows[0]).getByRole("button"));
    expect(screen.getByText("From").closest(".sheet-item-pair")?.textContent).toBe("FromAna");
    expect(screen.getByText("by Friday")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Back" })).toBeTruthy();
    escape();
    expect(screen.getByText("Lunch")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("toggles row anchors instead of opening details while selecting", () => {
    const onToggleAnchor = vi.fn();
    render(<CellSheet asset={list} onClose={() => {}} selection={[{ asset_id: "ast_l", anchor: "item[m2]" }]} onToggleAnchor={onToggleAnchor} />);
    const tap = screen.getByRole("button", { name: /Invoice/ });
    fireEvent.click(tap);
    expect(onToggleAnchor).toHaveBeenCalledWith({ asset_id: "ast_l", anchor: "item[m1]" });
    expect(screen.queryByText("From")).toBeNull();
    expect(screen.getByRole("button", { name: /Lunch/ }).getAttribute("aria-pressed")).toBe("true");
  });

  it("shows every row of a table and tells how many the service holds", () => {
    const rows = Array.from({ length: 200 }, (_, n) => [`r${n}`]);
    const table: Cell = { id: "ast_t", type: "tovrel/sheet", name: "Big", widget_data: { type: "table", headers: ["A"], rows, total_rows: 5000, row_ids: ["first"] } };
    const onToggleAnchor = vi.fn();
    const { container } = render(<CellSheet asset={table} onClose={() => {}} onToggleAnchor={onToggleAnchor} />);
    expect(container.querySelectorAll("tbody tr")).toHaveLength(200);
    expect(container.querySelector(".sheet-table-foot")?.textContent).toBe("Showing 200 of 5000 rows");
    fireEvent.click(screen.getByText("r0"));
    fireEvent.click(screen.getByText("r1"));
    expect(onToggleAnchor.mock.calls).toEqual([[{ asset_id: "ast_t", anchor: "row[first]" }], [{ asset_id: "ast_t", anchor: "row[row-1]" }]]);
  });

  it.each([
    ["healthy", "rgb(34, 197, 94)"],
    ["sideways", "rgb(156, 163, 175)"],
  ])("colours a %s status", (state, rgb) => {
    const cell: Cell = { id: "ast_s", type: "x/status", name: "API", widget_data: { type: "status", message: "Degraded", state } };
    const { container } = render(<CellSheet asset={cell} onClose={() => {}} />);
    expect((container.querySelector(".sheet-item-badge") as HTMLElement).style.color).toBe(rgb);
  });

  it("says when a cell has nothing to show", () => {
    render(<CellSheet asset={{ id: "ast_e", type: "x/y", name: "Empty" }} onClose={() => {}} />);
    expect(screen.getByText("No data yet for this asset.")).toBeTruthy();
  });

  it("floats the actions over a framed cell, with no header", () => {
    const { container } = render(<CellSheet asset={{ id: "ast_w", type: "tovrel/webview", name: "Site", widget_data: { url: "https://e.test" } }} onClose={() => {}} />);
    expect(container.querySelector(".asset-sheet-head")).toBeNull();
    expect(container.querySelector(".asset-sheet-chrome .asset-sheet-close")).toBeTruthy();
    expect(container.querySelector("iframe")?.getAttribute("src")).toContain("chrome=host");
  });

  it("takes the page's menu without 'Open full screen', closing the sheet before removing", () => {
    const order: string[] = [];
    const onClose = () => order.push("close");
    render(<CellSheet asset={list} onClose={onClose} menuFor={() => ({ onOpen: () => order.push("open"), onRemove: () => order.push("remove") })} />);
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.queryByText("Open full screen")).toBeNull();
    fireEvent.click(screen.getByRole("menuitem", { name: /Remove from scene/ }));
    expect(order).toEqual(["close", "remove"]);
  });

  it("labels the ask button by the job and the selection", () => {
    const show = vi.fn();
    const { rerender } = render(<CellSheet asset={list} onClose={() => {}} conversation={{ shown: false, hasJob: false, selected: 0, show }} />);
    // The key hint reads as a word of its own after the label, never run into it.
    expect(screen.getByRole("button", { name: /^Ask/ }).textContent).toMatch(/^Ask \S/);
    rerender(<CellSheet asset={list} onClose={() => {}} conversation={{ shown: false, hasJob: false, selected: 2, show }} />);
    fireEvent.click(screen.getByRole("button", { name: /Ask about 2 selected/ }));
    expect(show).toHaveBeenCalled();
    rerender(<CellSheet asset={list} onClose={() => {}} conversation={{ shown: false, hasJob: true, selected: 2, show }} />);
    expect(screen.getByRole("button", { name: "Back to job" }).getAttribute("title")).toBe("Show the job beside this");
    rerender(<CellSheet asset={list} onClose={() => {}} conversation={{ shown: true, hasJob: true, selected: 0, show }} />);
    expect(screen.queryByRole("button", { name: "Back to job" })).toBeNull();
  });
});

describe("CellTile", () => {
  it("turns to its settings side, except at icon size", () => {
    const done = vi.fn();
    const { container, rerender } = render(<CellTile asset={list} size="large" turned onSettingsDone={done} />);
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(done).toHaveBeenCalled();
    rerender(<CellTile asset={list} size="icon" turned onSettingsDone={done} />);
    expect(container.querySelector(".cell-turn")?.className).not.toContain("is-turned");
  });

  it("puts the page's menu on the tile", () => {
    render(<CellTile asset={list} size="medium" menuFor={() => ({ onRemove: () => {} })} />);
    expect(screen.getByRole("button", { name: "More" }).className).toContain("ctx-menu-trigger-tile");
  });
});
