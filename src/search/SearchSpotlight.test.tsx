import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SearchSpotlight } from "./SearchSpotlight";

// jsdom has no Web Animations: a closing card would vanish at once. Here it shrinks for as long as
// the test needs, as it does for a moment in a browser.
beforeEach(() => {
  window.history.replaceState(null, "", "/acme/operations?search=1");
  Object.defineProperty(Element.prototype, "animate", {
    configurable: true,
    value: () => ({ cancel: () => undefined, onfinish: null, oncancel: null }),
  });
});
afterEach(() => {
  delete (Element.prototype as { animate?: unknown }).animate;
});

describe("starting a job from the spotlight", () => {
  it("a second Enter after the start closed the spotlight, while it shrinks away, starts nothing", async () => {
    const onStartJob = vi.fn(() => Promise.resolve());
    const spot = (open: boolean) => <SearchSpotlight open={open} onClose={() => undefined} places={[]} onStartJob={onStartJob} worldName="Acme" />;
    const view = render(spot(true));
    const field = screen.getByRole("textbox", { name: "Search" });
    fireEvent.change(field, { target: { value: "Book the venue" } });
    // Once the searches have answered (with nothing), the ask row is the one selected.
    const ask = await screen.findByRole("button", { name: /Start a job/ });
    await vi.waitFor(() => expect(ask).toHaveClass("selected"), { timeout: 5000 });

    fireEvent.keyDown(field, { key: "Enter" });
    expect(onStartJob).toHaveBeenCalledWith("Book the venue");
    await vi.waitFor(() => expect(ask).not.toHaveAttribute("aria-disabled"), { timeout: 5000 });
    // The start went to the new scene, which closed the spotlight; the field still has the focus.
    view.rerender(spot(false));
    expect(screen.getByRole("textbox", { name: "Search", hidden: true })).toBe(field);

    const second = fireEvent.keyDown(field, { key: "Enter" });
    expect(onStartJob).toHaveBeenCalledTimes(1);
    expect(second).toBe(false);
    expect(window.location.pathname).toBe("/acme/operations");
  });
});
