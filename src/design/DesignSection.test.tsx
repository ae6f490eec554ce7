import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Scene } from "../lib/types";
import type { BrandState } from "./brandModel";

const api = vi.hoisted(() => ({ get: vi.fn(), save: vi.fn(), check: vi.fn(), draft: vi.fn(), uploadLogo: vi.fn() }));
vi.mock("../lib/api", async (load) => ({ ...(await load<typeof import("../lib/api")>()), brandApi: api }));

import { DesignSection } from "./DesignSection";

const scene = (id: string): Scene => ({ id, name: id, parent_id: null });
const options = { bases: [{ id: "paper" }, { id: "white" }], display: ["Inter", "Fraunces"], radius: [{ id: 0 }, { id: 8 }, { id: 14 }] };
const stateOf = (brand: BrandState["brand"], inherited: BrandState["inherited"] = null, checks: unknown[] = []): BrandState =>
  ({ brand, inherited, look: { checks }, options }) as BrandState;

async function opened(brand: BrandState["brand"], isWorld = true, inherited: BrandState["inherited"] = null, checks: unknown[] = []) {
  api.get.mockResolvedValue(stateOf(brand, inherited, checks));
  const view = render(<DesignSection scene={scene("scn_acme")} isWorld={isWorld} />);
  await act(async () => {
    await Promise.resolve();
  });
  return view;
}

beforeEach(() => {
  // Time moves only when a test says so, so a loaded machine cannot fire the check early.
  vi.useFakeTimers();
  // Stored logos are fetched for their colours; no test here reaches a network.
  vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new Error("offline")));
  for (const call of Object.values(api)) call.mockReset();
  api.check.mockResolvedValue({ look: { checks: [{ level: "warn", text: "Pale on paper.", suggest: "#204080" }] } });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("DesignSection", () => {
  it("edits a world with no design from an empty copy: no accent set, no checks, Save only after an edit", async () => {
    await opened(null);
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();
    expect(screen.getByRole("button", { name: "Your own colour" })).not.toHaveClass("lit");
    // The default accent shows as chosen without being set: nothing to save, nothing to check.
    expect(within(screen.getByRole("group", { name: "Accent" })).getAllByRole("button", { pressed: true }).map((swatch) => swatch.getAttribute("aria-label"))).toEqual(["#315fc5"]);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(api.check).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Acme" } });
    expect(save).toBeEnabled();
    expect(screen.getByText("Not saved yet")).toBeInTheDocument();
    api.save.mockResolvedValue(stateOf({ name: "Acme" }));
    await act(async () => {
      fireEvent.click(save);
      await Promise.resolve();
    });
    expect(api.save).toHaveBeenCalledWith("scn_acme", { name: "Acme" });
    expect(screen.getByText("Saved. Views pick it up the next time they open.")).toBeInTheDocument();
    expect(save).toBeDisabled();
  });

  it("sends one check 350 ms after the last of three quick accent changes, and shows its suggestion", async () => {
    await opened({});
    for (const name of ["#a84638", "#7656c8", "#2e7d4f"]) {
      fireEvent.click(screen.getByRole("button", { name }));
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    expect(api.check).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(150));
    expect(api.check).toHaveBeenCalledTimes(1);
    expect(api.check).toHaveBeenCalledWith("scn_acme", { accent: "#2e7d4f" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole("button", { name: "Use #204080" }));
    expect(screen.getByRole("button", { name: "Your own colour" })).toHaveClass("lit");
  });

  it("checks once on opening with an accent, and a name change sends no check", async () => {
    await opened({ accent: "#315fc5" }, true, null, [{ level: "alert", text: "From the service." }]);
    expect(screen.getByText("From the service.")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(api.check).toHaveBeenCalledTimes(1);
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Acme" } });
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(api.check).toHaveBeenCalledTimes(1);
  });

  it("keeps the copy and shows the service's words when a save fails", async () => {
    await opened({});
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Acme" } });
    api.save.mockRejectedValue(new Error(JSON.stringify({ error: "Design is locked." })));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Save" }));
      await Promise.resolve();
    });
    expect(screen.getByText("Design is locked.")).toBeInTheDocument();
    expect(screen.getByText("Not saved yet")).toBeInTheDocument();
    expect(screen.getByLabelText("Name")).toHaveValue("Acme");
  });

  it("shows a scene under a world without a design the inherited card, and starts its own copy on request", async () => {
    await opened(null, false, null);
    expect(screen.getByText("The world has none set, so views use Tovrel's.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Give this scene its own" }));
    expect(screen.getByText("This scene has its own design, over the world's.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it("resets a scene to the world's design on the second press and reads Cleared.", async () => {
    await opened({ accent: "#123456" }, false, { name: "Acme", base: "white" });
    api.save.mockResolvedValue(stateOf(null, { name: "Acme", base: "white" }));
    fireEvent.click(screen.getByRole("button", { name: "Use the world's design" }));
    expect(api.save).not.toHaveBeenCalled();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Sure? Use the world's design" }));
      await Promise.resolve();
    });
    expect(api.save).toHaveBeenCalledWith("scn_acme", {});
    expect(screen.getByText("Cleared.")).toBeInTheDocument();
    expect(screen.getByText(/Inter · White/)).toBeInTheDocument();
  });

  it("counts the draft's sources, keeps six files and merges the draft's logo slot by slot", async () => {
    await opened({ logo: { light: "https://cdn.test/l.png", mark: "https://cdn.test/m.png" } });
    fireEvent.change(screen.getByLabelText("Your website"), { target: { value: "https://acme.test" } });
    fireEvent.click(screen.getByRole("button", { name: "More sources" }));
    fireEvent.change(screen.getByLabelText("Socials and other links, one per line"), { target: { value: "a\n\nb" } });
    const files = Array.from({ length: 8 }, (_, i) => new File(["x"], `f${i}.png`, { type: "image/png" }));
    fireEvent.change(screen.getByLabelText(/Add logos/), { target: { files } });
    expect(screen.getByText("6 files to read")).toBeInTheDocument();
    let finish: (value: unknown) => void = () => undefined;
    api.draft.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    fireEvent.click(screen.getByRole("button", { name: "Draft" }));
    expect(screen.getByText("Reading 9 sources…")).toBeInTheDocument();
    expect((api.draft.mock.calls[0] as [string, { files: File[] }])[1].files).toHaveLength(6);
    await act(async () => {
      finish({ draft: { logo: { dark: "https://cdn.test/d.png" }, accent: "#abcdef" } });
      await Promise.resolve();
    });
    expect(screen.getByText("Drafted. Look it over in the preview, then save.")).toBeInTheDocument();
    for (const name of ["On light logo", "On dark logo", "Mark logo"]) expect(screen.getByAltText(name)).toBeInTheDocument();
  });
});
