import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ConfirmButton } from "./ConfirmButton";

describe("ConfirmButton", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const setup = () => {
    const onConfirm = vi.fn();
    render(<ConfirmButton label="Move" confirmLabel="Move it out" onConfirm={onConfirm} />);
    return { onConfirm, button: screen.getByRole("button") };
  };

  it("acts on a second click within 3 seconds and turns back", () => {
    const { onConfirm, button } = setup();
    fireEvent.click(button);
    expect(button).toHaveTextContent("Move it out");
    expect(button).toHaveClass("danger");
    act(() => {
      vi.advanceTimersByTime(2900);
    });
    fireEvent.click(button);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(button).toHaveTextContent("Move");
    act(() => {
      vi.advanceTimersByTime(5000);
    });
    fireEvent.click(button);
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it("forgets the first click after 3 seconds", () => {
    const { onConfirm, button } = setup();
    fireEvent.click(button);
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(button).toHaveTextContent("Move");
    fireEvent.click(button);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(button).toHaveTextContent("Move it out");
  });
});
