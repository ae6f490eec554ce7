import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ContextMenuProvider, useContextMenu, type MenuEntry } from "./ContextMenuProvider";

function Target({ entries }: { entries: MenuEntry[] }) {
  const menu = useContextMenu();
  return (
    <div>
      <p data-testid="target" onContextMenu={(event) => menu.open(event, entries)}>
        cell
      </p>
      <input aria-label="field" />
      <span data-testid="plain">plain</span>
    </div>
  );
}

function openMenu(entries: MenuEntry[]) {
  render(
    <ContextMenuProvider>
      <Target entries={entries} />
    </ContextMenuProvider>,
  );
  fireEvent.contextMenu(screen.getByTestId("target"), { clientX: 20, clientY: 30 });
  return screen.getByRole("menu");
}

const key = (element: Element, name: string) => fireEvent.keyDown(element, { key: name });

describe("context menu", () => {
  it("moves with the arrow keys and chooses with Enter after closing", () => {
    const order: string[] = [];
    const entries: MenuEntry[] = [
      { label: "Open", onSelect: () => order.push(`open:${String(document.querySelector('[role="menu"]'))}`) },
      { type: "separator" },
      { label: "Rename", disabled: true, onSelect: () => order.push("rename") },
      { label: "Delete", danger: true, onSelect: () => order.push("delete") },
    ];
    const menu = openMenu(entries);
    const active = () => menu.querySelector(".ctx-menu-item.active")?.textContent;
    expect(active()).toBe("Open");
    key(menu, "ArrowDown");
    expect(active()).toBe("Delete");
    key(menu, "ArrowDown");
    expect(active()).toBe("Open");
    key(menu, "ArrowUp");
    key(menu, "Enter");
    expect(order).toEqual(["delete"]);
    expect(screen.queryByRole("menu")).toBeNull();

    fireEvent.contextMenu(screen.getByTestId("target"));
    key(screen.getByRole("menu"), "Enter");
    expect(order[1]).toBe("open:null");
  });

  it("opens a submenu with ArrowRight; Escape closes the submenu, then the menu", () => {
    const pick = vi.fn();
    const menu = openMenu([
      { label: "Move to", submenu: [{ label: "Layer A", onSelect: pick }] },
      { label: "Open", onSelect: () => {} },
    ]);
    key(menu, "ArrowRight");
    const trigger = screen.getByRole("menuitem", { name: /Move to/ });
    expect(trigger).toHaveAttribute("aria-expanded", "true");
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(trigger).toHaveAttribute("aria-expanded", "false");
    expect(screen.getByRole("menu")).toBeInTheDocument();
    key(menu, " ");
    fireEvent.click(screen.getByRole("menuitem", { name: "Layer A" }));
    expect(pick).toHaveBeenCalled();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes on a mousedown outside and on a scroll elsewhere", () => {
    openMenu([{ label: "Open", onSelect: () => {} }]);
    fireEvent.mouseDown(screen.getByTestId("plain"));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.contextMenu(screen.getByTestId("target"));
    fireEvent.scroll(document);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("keeps the browser's menu for text fields only", () => {
    openMenu([{ label: "Open", onSelect: () => {} }]);
    expect(fireEvent.contextMenu(screen.getByLabelText("field"))).toBe(true);
    expect(fireEvent.contextMenu(screen.getByTestId("plain"))).toBe(false);
  });

  it("refuses to be used outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useContextMenu())).toThrow("useContextMenu must be used within <ContextMenuProvider>");
    vi.restoreAllMocks();
  });
});
