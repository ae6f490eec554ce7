import { act, render, renderHook } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastHost, useToast } from "./ToastHost";

let raise: (message: string) => void = () => {};
function Raiser() {
  const toast = useToast();
  useEffect(() => {
    raise = toast;
  }, [toast]);
  return null;
}

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("stack in order and each leaves 2.2 s after its own start", () => {
    render(
      <ToastHost>
        <Raiser />
      </ToastHost>,
    );
    const shown = () => [...document.querySelectorAll(".toast-stack .toast-pill")].map((pill) => pill.textContent);
    act(() => raise("Copied"));
    act(() => {
      vi.advanceTimersByTime(400);
    });
    act(() => raise("Saved"));
    act(() => {
      vi.advanceTimersByTime(400);
    });
    act(() => raise("Moved"));
    expect(shown()).toEqual(["Copied", "Saved", "Moved"]);
    act(() => {
      vi.advanceTimersByTime(2200 - 800 - 1);
    });
    expect(shown()).toEqual(["Copied", "Saved", "Moved"]);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(shown()).toEqual(["Saved", "Moved"]);
    act(() => {
      vi.advanceTimersByTime(400);
    });
    expect(shown()).toEqual(["Moved"]);
    act(() => {
      vi.advanceTimersByTime(400);
    });
    expect(shown()).toEqual([]);
  });

  it("does nothing outside a host", () => {
    const { result } = renderHook(() => useToast());
    expect(() => result.current("nobody listens")).not.toThrow();
    expect(document.querySelector(".toast-pill")).toBeNull();
  });
});
