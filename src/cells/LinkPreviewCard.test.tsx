import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import type { Cell } from "../lib/types";
import { LinkPreviewCard, type LinkPreviewSubject } from "./LinkPreviewCard";

const cell = (id: string, name: string): Cell => ({ id, type: "tovrel/metric", name, widget_data: { type: "metric", value: 7, label: "open" }, view_config: { widget_size: 4, widget_rows: 4 } });
const acme = { name: "Acme Works" };

// The card's width as the page lays it out, and the resize notices that follow.
let width = 600;
let notify: (() => void) | null = null;
beforeEach(() => {
  width = 600;
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("link-preview") ? width : 0;
  });
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("link-preview-stage") ? 800 : 0;
  });
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(callback: () => void) {
        notify = callback;
      }
      observe() {}
      disconnect() {}
    },
  );
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const stage = (container: HTMLElement) => container.querySelector<HTMLElement>(".link-preview-stage")!;
const cards = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>(".link-preview-card")];

describe("LinkPreviewCard", () => {
  it("draws its 1,200-wide stage at the card's width, again when the card is resized", () => {
    const { container } = render(<LinkPreviewCard subject={{ kind: "headline", title: "Launch" }} zoomSource="ast_brief" />);
    const root = container.querySelector<HTMLElement>(".link-preview")!;
    expect(root).toHaveAttribute("data-zoom-source", "ast_brief");
    expect(stage(container).style.transform).toBe("scale(0.5)");
    expect(root.style.height).toBe("400px");

    width = 300;
    act(() => notify?.());
    expect(stage(container).style.transform).toBe("scale(0.25)");
    expect(root.style.height).toBe("200px");
  });

  it.each([
    ["six hex digits", "3366ff", "#3366ff"],
    ["with a hash", "#3366ff", null],
    ["too short", "36f", null],
    ["not hex", "zzzzzz", null],
  ])("a tint %s", (_name, tint, variable) => {
    const { container } = render(<LinkPreviewCard subject={{ kind: "headline", title: "Launch" }} tint={tint} />);
    const root = container.querySelector<HTMLElement>(".link-preview")!;
    expect(root.classList.contains("tinted")).toBe(variable !== null);
    expect(root.style.getPropertyValue("--lp-tint") || null).toBe(variable);
  });

  it.each<[string, LinkPreviewSubject, string]>([
    ["names the world and counts the cells", { kind: "scene", tiles: [], sceneId: "scn_launch", world: acme, scene: { name: "Launch plan" }, cells: 5 }, "Acme Works|Launch plan| · 5 cells"],
    ["counts one cell", { kind: "scene", tiles: [], sceneId: "scn_launch", world: acme, scene: { name: "Launch plan" }, cells: 1 }, "Acme Works|Launch plan| · 1 cell"],
    ["leaves out no cells", { kind: "scene", tiles: [], sceneId: "scn_launch", world: acme, scene: { name: "Launch plan" }, cells: 0 }, "Acme Works|Launch plan"],
    ["leaves out a world of the same name", { kind: "scene", tiles: [], sceneId: "scn_acme", world: acme, scene: { name: "Acme Works" }, cells: 2 }, "Acme Works| · 2 cells"],
  ])("a scene's line %s", (_name, subject, line) => {
    const { container } = render(<LinkPreviewCard subject={subject} />);
    const where = container.querySelector(".link-preview-where.line")!;
    expect([...where.children].map((part) => part.textContent).join("|")).toBe(line);
    expect(where.querySelector("b")?.textContent ?? null).toBe(line.startsWith("Acme Works|Launch") ? "Acme Works" : null);
  });

  it("a scene without tiles shows three empty turned cards; with tiles, one card each", () => {
    const subject = { kind: "scene" as const, sceneId: "scn_launch", world: acme, scene: { name: "Launch plan" }, cells: 2 };
    const { container, rerender } = render(<LinkPreviewCard subject={{ ...subject, tiles: [] }} live />);
    expect(cards(container).map((card) => [card.className, card.style.width, card.style.height, card.style.getPropertyValue("--r"), card.childElementCount])).toEqual([
      ["link-preview-card board", "344px", "392px", "-2.5deg", 0],
      ["link-preview-card board", "344px", "392px", "1.5deg", 0],
      ["link-preview-card board", "344px", "392px", "-1deg", 0],
    ]);

    rerender(<LinkPreviewCard subject={{ ...subject, tiles: [cell("ast_a", "Revenue"), cell("ast_b", "Signups")] }} live />);
    expect(cards(container)).toHaveLength(2);
    expect(cards(container).map((card) => card.textContent)).toEqual([expect.stringContaining("Revenue"), expect.stringContaining("Signups")]);
  });

  it("a live cell preview holds the cell's large tile scaled to a 660-wide card; a still one leaves the card empty", () => {
    const subject: LinkPreviewSubject = { kind: "cell", asset: cell("ast_a", "Revenue"), sceneId: "scn_launch", world: acme };
    const { container, rerender } = render(<LinkPreviewCard subject={subject} live />);
    expect(container.querySelector(".link-preview-where.column")).toHaveTextContent("Acme Works");
    const [card] = cards(container);
    expect([card.className, card.style.width, card.style.height]).toEqual(["link-preview-card closer", "660px", "752px"]);
    const tile = card.querySelector<HTMLElement>(".link-preview-tile")!;
    expect(tile.style.transform).toBe(`scale(${660 / 358})`);
    expect(tile.querySelector(".wt-large")).not.toBeNull();
    expect(screen.getByText("Revenue")).toBeInTheDocument();

    rerender(<LinkPreviewCard subject={subject} />);
    expect(cards(container)[0].childElementCount).toBe(0);
  });

  it.each([
    ["a world of another name", { name: "Acme Works" }, "Acme Works|Launch day"],
    ["a world named as the title", { name: "Launch day" }, "Launch day"],
    ["no world", null, "Launch day"],
  ])("a headline with %s", (_name, world, text) => {
    const { container } = render(<LinkPreviewCard subject={{ kind: "headline", title: "Launch day", world }} />);
    expect([...container.querySelector(".link-preview-headline")!.children].map((part) => part.textContent).join("|")).toBe(text);
    expect(container.querySelector(".link-preview-sig")).toHaveTextContent("tovrel");
  });
});
