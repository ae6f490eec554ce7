import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Cell } from "../lib/types";
import { CellContext } from "./CellContext";
import { CellTurn, TURN_SETTLE_MS } from "./CellTurn";
import { glyphLuminance } from "./TileGlyph";
import { OPEN_CELL_MENU_EVENT, WidgetTile } from "./WidgetTile";

afterEach(() => vi.useRealTimers());

const cell = (over: Partial<Cell>): Cell => ({ id: "ast_1", type: "tovrel/list", name: "Inbox", ...over });

describe("WidgetTile faces", () => {
  it("shows an icon-size to-do list as its icon, never its experience frame", () => {
    const { container } = render(
      <CellContext.Provider value={{ serverBaseUrl: "http://svc" }}>
        <WidgetTile asset={cell({ type: "tovrel/todolist", name: "Chores" })} size="icon" />
      </CellContext.Provider>,
    );
    expect(container.querySelector(".wt-icon-name")?.textContent).toBe("Chores");
    expect(container.querySelector("iframe")).toBeNull();
  });

  it("falls back to the size face for a note without document data", () => {
    const { container } = render(<WidgetTile asset={cell({ type: "tovrel/note", widget_data: { type: "metric", value: 3 } })} size="medium" />);
    expect(container.querySelector(".wt-medium-stat .wt-stat")?.textContent).toBe("3");
  });

  it("cuts a wide table to two columns on a medium tile and counts the rows left out", () => {
    const rows = [1, 2, 3].map((n) => ["a", "b", "c", "d", "e"].map((col) => `${col}${n}`));
    const { container } = render(
      <WidgetTile asset={cell({ widget_data: { type: "table", headers: ["A", "B", "C", "D", "E"], rows, total_rows: 40 } })} size="medium" />,
    );
    expect([...container.querySelectorAll(".wt-table-h")].map((h) => h.textContent)).toEqual(["A", "B"]);
    expect(container.querySelectorAll(".wt-table-row")[0].querySelectorAll(".wt-table-c")).toHaveLength(2);
    expect(container.querySelector(".wt-table-more")?.textContent).toBe("+37 more");
  });

  it("shows a list detail that is a time as a short time and long prose only on large tiles", () => {
    const twoHoursAgo = new Date(Date.now() - 2 * 3_600_000).toISOString();
    const prose = "Waiting for the venue to confirm";
    const data = { type: "list", items: [{ title: "Venue", detail: prose }, { title: "Menu", detail: twoHoursAgo }] };
    const medium = render(<WidgetTile asset={cell({ widget_data: data })} size="medium" />);
    expect([...medium.container.querySelectorAll(".wt-list-detail")].map((d) => d.textContent)).toEqual(["2h"]);
    expect(medium.container.querySelector(".wt-list-prose")).toBeNull();
    medium.unmount();
    const large = render(<WidgetTile asset={cell({ widget_data: data })} size="large" />);
    expect(large.container.querySelector(".wt-list-prose")?.textContent).toBe(prose);
  });

  it("marks selected rows and names the whole-cell anchor", () => {
    const data = { type: "list", items: [{ id: "x", title: "One" }, { title: "Two" }] };
    const anchors = [
      { asset_id: "ast_1", anchor: "item[x]", name: "B" },
      { asset_id: "ast_1", anchor: "row[1]" },
      { asset_id: "other", anchor: "row[0]", name: "Z" },
    ];
    const { container } = render(<WidgetTile asset={cell({ widget_data: data })} size="medium" anchors={anchors} />);
    expect(container.querySelector(".wt")?.className).toContain("wt-row-anchored");
    expect([...container.querySelectorAll(".wt-row-anchor-chip")].map((c) => c.textContent)).toEqual(["B", "✓"]);
    const whole = render(<WidgetTile asset={cell({ widget_data: data })} size="medium" anchors={[{ asset_id: "ast_1", name: "A" }, ...anchors]} />);
    expect(whole.container.querySelector(".wt-anchor-badge")?.textContent).toBe("A");
    expect(whole.container.querySelector(".wt")?.className).toContain("wt-anchored");
    expect(whole.container.querySelector(".wt")?.className).not.toContain("wt-row-anchored");
  });

  it("shows the share badge quietly only for a cell also shared in the app", () => {
    const shared = render(<WidgetTile asset={cell({ link_shared: true, layer_slug: "shared" })} size="medium" />);
    expect(shared.getByRole("img", { name: "Anyone with the link" }).className).toBe("wt-share-badge");
    shared.unmount();
    render(<WidgetTile asset={cell({ link_shared: true, layer_slug: "private-u1" })} size="medium" />);
    expect(screen.getByRole("img", { name: "Anyone with the link — hidden in the app" }).className).toContain("wt-share-badge-loud");
  });

  it("opens on Enter and on a click, but not on a click in a link", () => {
    const onClick = vi.fn();
    const { container } = render(
      <WidgetTile asset={cell({ widget_data: { type: "list", items: [{ title: "[x](https://e.test)" }] } })} size="large" onClick={onClick} />,
    );
    const surface = container.querySelector(".wt-surface")!;
    fireEvent.keyDown(surface, { key: "Enter" });
    fireEvent.click(surface);
    expect(onClick).toHaveBeenCalledTimes(2);
    const link = document.createElement("a");
    link.href = "https://e.test";
    surface.appendChild(link);
    fireEvent.click(link);
    expect(onClick).toHaveBeenCalledTimes(2);
  });

  it("turns a right click into the menu event on the tile itself, only when there is a menu", () => {
    const heard = vi.fn();
    const withMenu = render(
      <CellContext.Provider value={{ renderContextMenu: () => <span>menu</span> }}>
        <WidgetTile asset={cell({})} size="small" />
      </CellContext.Provider>,
    );
    const tile = withMenu.container.querySelector(".wt")!;
    tile.addEventListener(OPEN_CELL_MENU_EVENT, heard);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    tile.querySelector(".wt-surface")!.dispatchEvent(event);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
    withMenu.unmount();
    const bare = render(<WidgetTile asset={cell({})} size="small" />);
    const plain = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    bare.container.querySelector(".wt-surface")!.dispatchEvent(plain);
    expect(plain.defaultPrevented).toBe(false);
  });
});

describe("glyph colour", () => {
  it.each([
    ["#000000", 0],
    ["ffffff", 1],
    ["#fff", 1],
    ["#ff0000", 0.2126],
  ])("luminance of %s", (color, value) => {
    expect(glyphLuminance(color)).toBeCloseTo(value);
  });
});

describe("CellTurn", () => {
  const faces = (turned: boolean) => <CellTurn turned={turned} front={<p>front</p>} settings={() => <p>back</p>} />;
  const stateOf = (container: HTMLElement) => container.querySelector(".cell-turn")!.className;

  it("creates the back face on the first turn and keeps it, inert while facing away", () => {
    const { container, rerender } = render(faces(false));
    expect(screen.queryByText("back")).toBeNull();
    rerender(faces(true));
    expect(stateOf(container)).toBe("cell-turn in-3d is-turning is-turned");
    expect(container.querySelector(".cell-front")?.hasAttribute("inert")).toBe(true);
    rerender(faces(false));
    expect(screen.getByText("back").closest(".cell-settings-face")?.hasAttribute("inert")).toBe(true);
  });

  it("lands flat 300 ms after returning, and turns straight back from returning", () => {
    vi.useFakeTimers();
    const { container, rerender } = render(faces(true));
    expect(stateOf(container)).toContain("is-turned");
    rerender(faces(false));
    expect(stateOf(container)).toBe("cell-turn in-3d is-turning");
    act(() => void vi.advanceTimersByTime(TURN_SETTLE_MS - 50));
    rerender(faces(true));
    expect(stateOf(container)).toBe("cell-turn in-3d is-turning is-turned");
    rerender(faces(false));
    act(() => void vi.advanceTimersByTime(TURN_SETTLE_MS));
    expect(stateOf(container)).toBe("cell-turn");
  });
});
