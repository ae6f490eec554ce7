import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Arrival } from "../lib/types";
import { ArrivalNotice } from "./ArrivalNotice";

const arrival = (over: Partial<Arrival>): Arrival => ({
  scene_id: "w1",
  world_id: "w1",
  world_name: "Acme",
  scene_name: "Acme",
  added_at: "2026-01-01T00:00:00Z",
  ...over,
});

function show(arrivals: Arrival[]) {
  const handlers = { onOpen: vi.fn(), onDismiss: vi.fn(), onMore: vi.fn() };
  const view = render(<ArrivalNotice arrivals={arrivals} {...handlers} />);
  return { ...handlers, view };
}

describe("ArrivalNotice", () => {
  it("tells the newest arrival and offers the rest", () => {
    const newest = arrival({ scene_id: "s2", scene_name: "Roadmap", added_at: "2026-03-01", added_by_name: "Ana" });
    const { onOpen, onDismiss, onMore } = show([arrival({ added_at: "2026-02-01" }), newest, arrival({ added_at: "" })]);
    expect(screen.getByRole("status")).toHaveTextContent("Ana added you to Roadmap in Acme");
    fireEvent.click(screen.getByRole("button", { name: "+2 more" }));
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onMore).toHaveBeenCalled();
    expect(onOpen).toHaveBeenCalledWith(newest);
    expect(onDismiss).toHaveBeenCalledWith(newest);
  });

  it("names a world alone, keeps the first of a tie, and shows nothing without arrivals", () => {
    const first = arrival({ world_name: "First" });
    const { view } = show([first, arrival({ world_name: "Second" })]);
    expect(screen.getByRole("status")).toHaveTextContent("You were added to First");
    view.unmount();
    show([arrival({})]);
    expect(screen.queryByRole("button", { name: /more/ })).toBeNull();
    const empty = show([]);
    expect(empty.view.container).toBeEmptyDOMElement();
  });
});
