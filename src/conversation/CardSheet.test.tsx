import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { buildCellCards } from "../cards/cellCards";
import { CardSheet } from "./CardSheet";
import type { ToolCall } from "../conversationModel/records";
import { toolLabel } from "../conversationModel/toolLabel";

const cell = { id: "ast_shots", name: "Shots", type: "demo/cell" };
const image = (url: string, title: string) => ({ data: { type: "image", url, title }, assetRef: { type: "image", name: title } });
const venues = {
  data: { type: "map", static_map: "/maps/venues.png", title: "Venues", pins: [{ title: "Hall A" }, { title: "Hall B", subtitle: "Back-up" }] },
  assetRef: { type: "maps/place", name: "Venues" },
};

function openSheet(previews: Record<string, unknown>[]) {
  const calls = previews.map((preview, at): ToolCall => ({ id: `c${at}`, name: "cell_read", input: {}, status: "completed", cell, preview }));
  const [card] = buildCellCards(calls, toolLabel);
  render(<CardSheet card={card} live={false} titles={new Map()} onClose={() => {}} />);
  return screen.getByRole("dialog", { name: "Shots" });
}

describe("the sheet's pictures", () => {
  it("shows the newest picture with its places, and a strip that switches between the pictures it may load", () => {
    const sheet = openSheet([
      image("https://img.test/front.png", "Front"),
      image("javascript:alert(1)", "Script"),
      image("data:text/html,<script>alert(1)</script>", "Page"),
      image("data:image/png;base64,iVBORw0KGgo=", "Inline"),
      venues,
    ]);
    const strip = within(sheet.querySelector<HTMLElement>(".tovrel-chat-sheet-strip")!);
    expect(strip.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual(["Front 1", "Inline 2", "Venues 3"]);
    expect(strip.getByRole("button", { name: "Venues 3" })).toHaveAttribute("aria-current", "true");
    expect(within(sheet).getByAltText("Venues")).toHaveAttribute("src", "/maps/venues.png");
    expect([...sheet.querySelectorAll(".tovrel-chat-sheet-places li")].map((place) => place.textContent)).toEqual(["Hall A", "Hall B Back-up"]);
    expect(sheet.querySelector(".tovrel-chat-sheet-caption")).toHaveTextContent("Venues");
    const sources = [...sheet.querySelectorAll("img")].map((img) => img.getAttribute("src"));
    expect(sources.filter((src) => !/^(https:|\/|data:image\/)/.test(src ?? ""))).toEqual([]);

    fireEvent.click(strip.getByRole("button", { name: "Front 1" }));
    expect(within(sheet).getByAltText("Front")).toHaveAttribute("src", "https://img.test/front.png");
    expect(strip.getByRole("button", { name: "Front 1" })).toHaveAttribute("aria-current", "true");
    expect(strip.getByRole("button", { name: "Venues 3" })).not.toHaveAttribute("aria-current");
    expect(sheet.querySelector(".tovrel-chat-sheet-places")).toBeNull();
    expect(sheet.querySelector(".tovrel-chat-sheet-caption")).toHaveTextContent("Front");
  });

  it.each([
    ["a single picture has no strip", [venues], ["/maps/venues.png"]],
    ["a picture it may not load is no picture at all", [image("javascript:alert(1)", "Script")], []],
  ])("%s", (_name, previews, sources) => {
    const sheet = openSheet(previews);
    expect([...sheet.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual(sources);
    expect(sheet.querySelector(".tovrel-chat-sheet-strip")).toBeNull();
  });
});
