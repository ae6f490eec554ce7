import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SheetCard } from "./SheetCard";
import { sourceTransform } from "./useFlipOpen";

describe("sourceTransform", () => {
  it("grows from the source's centre at its scale, or from 97 % without a usable source", () => {
    const card = { left: 100, top: 100, width: 400, height: 300 };
    const cases: [string, Parameters<typeof sourceTransform>[0], string][] = [
      ["no source", null, "scale(0.97)"],
      ["zero-width source", { left: 0, top: 0, width: 0, height: 10 }, "scale(0.97)"],
      ["a tile to the left", { left: 0, top: 50, width: 100, height: 100 }, "translate(-250px, -150px) scale(0.25)"],
      ["a tiny source is held at 5 %", { left: 299, top: 249, width: 2, height: 2 }, "translate(0px, 0px) scale(0.05)"],
    ];
    for (const [name, source, want] of cases) expect(sourceTransform(source, card), name).toBe(want);
    expect(sourceTransform({ left: 0, top: 0, width: 10, height: 10 }, { ...card, width: 0 })).toBe("scale(0.97)");
  });
});

describe("SheetCard", () => {
  it("renders its body while open, locks the page and closes on Escape", () => {
    const onClose = vi.fn();
    const view = render(
      <SheetCard item={{ id: "add-account" }} title="Add account" size="form" onClose={onClose}>
        {() => <p>body</p>}
      </SheetCard>,
    );
    const card = screen.getByRole("dialog", { name: "Add account" });
    expect(card).toHaveClass("asset-sheet", "asset-sheet-zoom", "card-sheet", "card-form", "open");
    expect(document.body).toHaveClass("sheet-open");
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);

    view.rerender(
      <SheetCard item={null} title="Add account" size="form" onClose={onClose}>
        {() => <p>body</p>}
      </SheetCard>,
    );
    // Without animations the closed card forgets its item at once.
    expect(screen.queryByText("body")).toBeNull();
    expect(document.body).not.toHaveClass("sheet-open");
    expect(document.querySelector(".card-sheet")).toHaveAttribute("aria-hidden", "true");
  });

  it("keeps the page locked while another sheet stays open", () => {
    const one = render(
      <SheetCard item={{ id: "a" }} onClose={() => {}}>
        {() => null}
      </SheetCard>,
    );
    const two = render(
      <SheetCard item={{ id: "b" }} onClose={() => {}}>
        {() => null}
      </SheetCard>,
    );
    two.unmount();
    expect(document.body).toHaveClass("sheet-open");
    one.unmount();
    expect(document.body).not.toHaveClass("sheet-open");
  });
});
