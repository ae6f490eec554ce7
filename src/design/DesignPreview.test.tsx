import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DesignPreview } from "./DesignPreview";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const sets = (container: HTMLElement) =>
  [...container.querySelectorAll<HTMLElement>("[data-preview-set]")].map((set) => ({
    state: set.dataset.previewSet,
    frames: set.querySelectorAll("iframe").length,
    brand: decodeURIComponent(set.querySelector("iframe")?.src.split("&b=")[1] ?? ""),
  }));
const loadAll = (container: HTMLElement, state: string) =>
  container.querySelectorAll(`[data-preview-set="${state}"] iframe`).forEach((frame) => fireEvent.load(frame));
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("DesignPreview", () => {
  it("draws five sandboxed tiles without referrer, titled by size", () => {
    const { container } = render(<DesignPreview brand={{ accent: "#123456" }} editable />);
    const frames = [...container.querySelectorAll("iframe")];
    expect(frames.map((frame) => frame.title)).toEqual([
      "A large tile in this design",
      "A medium tile in this design",
      "A small tile in this design",
      "A small tile in this design",
      "A row tile in this design",
    ]);
    for (const frame of frames) {
      expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
      expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer");
    }
    expect(frames[0].src).toContain("/design/example?theme=light&kind=review&cell=tile&b=%7B%22accent%22%3A%22%23123456%22%7D");
  });

  it("passes a new brand on 300 ms after its last change and lays it over the old set until loaded plus 80 ms", async () => {
    const { container, rerender } = render(<DesignPreview brand={{ accent: "#111111" }} editable />);
    loadAll(container, "incoming");
    await wait(80);
    expect(sets(container)).toEqual([{ state: "shown", frames: 5, brand: '{"accent":"#111111"}' }]);

    rerender(<DesignPreview brand={{ accent: "#222222" }} editable />);
    await wait(200);
    rerender(<DesignPreview brand={{ accent: "#333333" }} editable />);
    await wait(299);
    expect(sets(container)).toHaveLength(1);
    await wait(1);
    expect(sets(container).map((set) => [set.state, set.brand])).toEqual([
      ["shown", '{"accent":"#111111"}'],
      ["incoming", '{"accent":"#333333"}'],
    ]);
    loadAll(container, "incoming");
    await wait(79);
    expect(sets(container)[1].state).toBe("incoming");
    await wait(1);
    expect(sets(container)).toEqual([{ state: "shown", frames: 5, brand: '{"accent":"#333333"}' }]);
  });

  it("shows a set whose pages never finish loading after 3 s", async () => {
    const { container } = render(<DesignPreview brand={{}} editable />);
    fireEvent.click(screen.getByRole("button", { name: "Opened" }));
    await wait(2999);
    expect(sets(container).map((set) => set.state)).toEqual(["incoming", "incoming"]);
    await wait(1);
    // The first set's own limit ran out a moment earlier; the newest one wins and the older goes.
    expect(sets(container)).toEqual([{ state: "shown", frames: 1, brand: "{}" }]);
  });

  it("offers the link styles only when editable and clears a drawing view on request", () => {
    const onChange = vi.fn();
    const { rerender } = render(<DesignPreview brand={{ preview: { view: "Cards" } }} editable onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Link" }));
    fireEvent.click(screen.getByRole("button", { name: "Fan" }));
    expect(onChange).toHaveBeenLastCalledWith({ preview: { view: "Cards", scene: "fan" } });
    expect(screen.getByText(/Drawn by your view Cards/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Use these instead" }));
    expect(onChange).toHaveBeenLastCalledWith({ preview: { view: undefined } });
    rerender(<DesignPreview brand={{}} editable={false} />);
    expect(screen.queryByRole("button", { name: "Fan" })).toBeNull();
    expect(screen.getByText("Or ask the agent for a view in this world that draws every link's preview.")).toBeInTheDocument();
  });
});
