import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { Scene } from "../lib/types";
import { deferred } from "../lib/testSupport";

const api = vi.hoisted(() => ({ children: vi.fn(), move: vi.fn(), copy: vi.fn() }));
vi.mock("../lib/api/scenes", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/scenes")>();
  return { ...real, scenesApi: { ...real.scenesApi, children: api.children, move: api.move, copy: api.copy } };
});

const { MoveCopySheet } = await import("./MoveCopySheet");
const { MoveAudienceConfirm } = await import("./MoveAudienceConfirm");

const acme: Scene = { id: "w1", name: "Acme", parent_id: null };
const studio: Scene = { id: "w2", name: "Studio", parent_id: null };
const scenes: Scene[] = [
  { id: "a", name: "Launch", parent_id: "w1" },
  { id: "b", name: "Hiring", parent_id: "w1" },
];

function openSheet(mode: "move" | "copy" = "move") {
  const props = { onClose: vi.fn(), onNest: vi.fn(), onDone: vi.fn() };
  render(<MoveCopySheet scene={scenes[0]} mode={mode} world={acme} worldScenes={scenes} worlds={[acme, studio]} {...props} />);
  return props;
}

afterEach(() => vi.clearAllMocks());

describe("MoveCopySheet", () => {
  it("nests inside the world through the shell and closes", () => {
    const { onNest, onClose } = openSheet();
    expect(screen.getByRole("button", { name: /Top of Acme/ })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: /Hiring/ }));
    fireEvent.click(screen.getByRole("button", { name: "Move to Hiring" }));
    expect(onNest).toHaveBeenCalledWith(scenes[0], "b");
    expect(onClose).toHaveBeenCalled();
    expect(api.move).not.toHaveBeenCalled();
  });

  it("shows who would lose access, blocks the footer, and grants on request", async () => {
    api.move.mockResolvedValueOnce({ wouldLoseAccess: [{ id: "u1", name: "Ada", email: "ada@x.test" }] }).mockResolvedValueOnce({ id: "a" });
    const { onDone } = openSheet();
    fireEvent.click(screen.getByRole("button", { name: /^Studio/ }));
    fireEvent.click(screen.getByRole("radio", { name: /Disconnect/ }));
    fireEvent.click(screen.getByRole("button", { name: "Move to Studio" }));
    expect(await screen.findByRole("region", { name: "Would lose access" })).toHaveTextContent("Ada");
    expect(screen.getByRole("button", { name: "Move to Studio" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Move and add them to Studio" }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith("a", studio));
    expect(api.move.mock.calls.map((c: unknown[]) => c[1])).toEqual([
      { targetWorldId: "w2", accountAssetPolicy: "disconnect", grantAccess: false },
      { targetWorldId: "w2", accountAssetPolicy: "disconnect", grantAccess: true },
    ]);
  });

  it("cannot be closed while a copy runs, and shows the service's refusal", async () => {
    const copy = deferred<{ id: string }>();
    api.copy.mockReturnValueOnce(copy.promise);
    const { onClose, onDone } = openSheet("copy");
    expect(screen.queryByRole("button", { name: /Top of/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /^Studio/ }));
    fireEvent.click(screen.getByRole("button", { name: "Copy to Studio" }));
    expect(screen.getByRole("button", { name: "Copying…" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    copy.reject(new Error(JSON.stringify({ error: "No room in Studio" })));
    expect(await screen.findByRole("alert")).toHaveTextContent("No room in Studio");
    expect(onDone).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
  });

  it("a world whose scenes failed to load offers Try again", async () => {
    api.children.mockRejectedValueOnce(new Error("down")).mockResolvedValueOnce([{ id: "p", name: "Posters", parent_id: "w2" }]);
    openSheet();
    fireEvent.click(screen.getByRole("button", { name: "Show the scenes in Studio" }));
    fireEvent.click(await screen.findByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("button", { name: /Posters/ })).toBeEnabled();
    expect(api.children).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("button", { name: "Fold Studio" })).toBeInTheDocument();
  });
});

describe("MoveAudienceConfirm", () => {
  it("puts outside people first, focuses Move, and ignores Escape while confirming", async () => {
    const done = deferred<void>();
    const onCancel = vi.fn();
    const onConfirm = vi.fn(() => done.promise);
    render(
      <MoveAudienceConfirm
        sceneName="Launch"
        targetName="Hiring"
        worldName="Acme"
        audience={{
          gains: [
            { id: "u1", name: "Ada", email: "ada@x.test" },
            { id: "u2", name: "Bo", outside: true },
          ],
          losses: [{ id: "u3", email: "cy@x.test" }],
        }}
        onCancel={onCancel}
        onConfirm={onConfirm}
      />,
    );
    const gains = screen.getByRole("region", { name: "Gains access" });
    expect(gains.textContent).toMatch(/Bo.*outside Acme.*Ada · ada@x.test/);
    expect(screen.getByRole("region", { name: "Loses access" })).toHaveTextContent("cy@x.testloses it");
    const move = screen.getByRole("button", { name: "Move" });
    expect(document.activeElement).toBe(move);
    fireEvent.click(move);
    await act(() => Promise.resolve());
    expect(onConfirm).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onCancel).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    done.resolve();
    await waitFor(() => expect(move).toBeEnabled());
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
