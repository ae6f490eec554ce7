import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePopOut } from "./usePopOut";

// A panel with a docked box, until `move(true)` gives it the popped-out one.
function panel() {
  const node = document.createElement("div");
  let popped = false;
  node.getBoundingClientRect = () =>
    (popped ? { left: 100, top: 50, width: 800, height: 600 } : { left: 900, top: 0, width: 400, height: 800 }) as DOMRect;
  const animate = vi.fn<(keyframes: Keyframe[], options?: KeyframeAnimationOptions) => Animation>();
  node.animate = animate;
  return { node, animate, move: (value: boolean) => (popped = value) };
}

afterEach(() => vi.unstubAllGlobals());

describe("usePopOut", () => {
  it("toggles, animates from the old box to the new one, and returns to base when inactive", () => {
    const { node, animate, move } = panel();
    const { result, rerender } = renderHook(({ active }) => usePopOut(active), { initialProps: { active: true } });
    act(() => {
      result.current.ref(node);
    });
    act(() => {
      result.current.toggle();
      move(true);
    });
    expect(result.current.alt).toBe(true);
    expect(animate).toHaveBeenCalledOnce();
    // From the docked box's centre (1100, 400) to the popped box's centre (500, 350), at half its width.
    expect(animate.mock.calls[0][0][0].transform).toBe("translate(600px, 50px) scale(0.5)");

    rerender({ active: false });
    expect(result.current.alt).toBe(false);
    rerender({ active: true });
    expect(result.current.alt).toBe(false);
  });

  it("does not move with reduced motion", () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduce"), addEventListener() {}, removeEventListener() {} }));
    const { node, animate } = panel();
    const { result } = renderHook(() => usePopOut(true));
    act(() => {
      result.current.ref(node);
    });
    act(() => result.current.toggle());
    expect(result.current.alt).toBe(true);
    act(() => result.current.toBase());
    expect(result.current.alt).toBe(false);
    expect(animate).not.toHaveBeenCalled();
  });
});
