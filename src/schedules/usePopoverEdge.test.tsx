import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePopoverEdge } from "./usePopoverEdge";

function Popover({ open }: { open: boolean }) {
  const { ref, style } = usePopoverEdge(open);
  return (
    <div className="clip" style={{ overflowX: "hidden" }}>
      <div ref={ref} data-testid="pop" style={style} />
    </div>
  );
}

const box = (left: number, right: number) => ({ left, right, top: 0, bottom: 0, width: right - left, height: 0, x: left, y: 0, toJSON: () => ({}) });

afterEach(() => vi.restoreAllMocks());

describe("usePopoverEdge", () => {
  it.each([
    ["inside: no shift", [100, 300], [0, 1000], undefined],
    ["past the window's right: moved 8 px inside", [900, 1010], [0, 2000], "18px"],
    ["past a clipping ancestor's right", [400, 520], [0, 500], "28px"],
    ["wider than the span: its left edge wins", [50, 600], [40, 500], "2px"],
  ])("%s", (_name, [left, right], [clipLeft, clipRight], expected) => {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(1000);
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("clip") ? box(clipLeft, clipRight) : box(left, right);
    });
    const { getByTestId, rerender } = render(<Popover open />);
    expect(getByTestId("pop").style.right || undefined).toBe(expected);
    rerender(<Popover open={false} />);
    expect(getByTestId("pop").style.right).toBe("");
  });
});
