import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PixelImage } from "./pixels";

// The canvas layer is replaced by promises the test settles, so the order of results is in its hands.
const canvas = vi.hoisted(() => ({ pending: [] as { resolve: (png: Blob) => void; reject: (e: Error) => void }[] }));
vi.mock("./logoImage", async (load) => ({
  ...(await load<typeof import("./logoImage")>()),
  decodeImage: () => Promise.resolve<PixelImage>({ width: 2, height: 2, data: new Uint8ClampedArray(16) }),
  encodePng: () =>
    new Promise<Blob>((resolve, reject) => canvas.pending.push({ resolve, reject })),
}));

import { LogoEditor } from "./LogoEditor";

let made: string[];
let released: string[];
beforeEach(() => {
  canvas.pending = [];
  made = [];
  released = [];
  let n = 0;
  vi.stubGlobal("URL", Object.assign(URL, {
    createObjectURL: () => {
      const address = `blob:result-${++n}`;
      made.push(address);
      return address;
    },
    revokeObjectURL: (address: string) => released.push(address),
  }));
});
afterEach(() => vi.unstubAllGlobals());

const settle = async (index: number, name: string) => {
  await act(async () => {
    canvas.pending[index].resolve(new Blob([name], { type: "image/png" }));
    await Promise.resolve();
  });
};
const flush = () => act(() => Promise.resolve());
const source = new File(["x"], "logo.png", { type: "image/png" });

describe("LogoEditor", () => {
  it("folds changes made during a run into one later run, drops the stale result and releases replaced addresses", async () => {
    const onUse = vi.fn(() => Promise.resolve());
    const { unmount } = render(<LogoEditor slot="light" source={source} onUse={onUse} onCancel={() => undefined} />);
    await flush();
    expect(canvas.pending).toHaveLength(1);
    await settle(0, "first");
    expect(screen.getByRole("img")).toHaveAttribute("src", "blob:result-1");

    const slider = screen.getByLabelText("Room around it");
    fireEvent.change(slider, { target: { value: "0.1" } });
    await flush();
    fireEvent.change(slider, { target: { value: "0.2" } });
    fireEvent.change(slider, { target: { value: "0.3" } });
    await flush();
    // One run for 0.1 is under way; the two later steps wait as one.
    expect(canvas.pending).toHaveLength(2);
    await settle(1, "for 0.1");
    expect(screen.getByRole("img")).toHaveAttribute("src", "blob:result-1");
    await flush();
    expect(canvas.pending).toHaveLength(3);
    await settle(2, "for 0.3");
    expect(screen.getByRole("img")).toHaveAttribute("src", "blob:result-2");
    expect(released).toEqual(["blob:result-1"]);

    fireEvent.click(screen.getByRole("button", { name: "Use this" }));
    expect(await (onUse.mock.calls[0] as unknown as [Blob])[0].text()).toBe("for 0.3");
    await flush();
    unmount();
    expect(released).toEqual(["blob:result-1", "blob:result-2"]);
  });

  it("drops a result that arrives after the dialog closed", async () => {
    const { unmount } = render(<LogoEditor slot="mark" source={source} onUse={() => Promise.resolve()} onCancel={() => undefined} />);
    await flush();
    unmount();
    await settle(0, "late");
    expect(made).toEqual([]);
  });

  it("keeps Use this off without a result and offers the original only for a chosen file", async () => {
    const onUseOriginal = vi.fn(() => Promise.reject(new Error("refused")));
    render(<LogoEditor slot="light" source={source} onUse={() => Promise.resolve()} onUseOriginal={onUseOriginal} onCancel={() => undefined} />);
    await flush();
    await act(async () => {
      canvas.pending[0].reject(new Error("Couldn't draw the logo."));
      await Promise.resolve();
    });
    expect(screen.getByRole("button", { name: "Use this" })).toBeDisabled();
    expect(screen.getByText("Couldn't draw the logo.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Upload it as it is" }));
    expect(screen.getByRole("button", { name: "Saving…" })).toBeDisabled();
    await flush();
    // A failed upload leaves the dialog open and usable.
    expect(screen.getByRole("button", { name: "Upload it as it is" })).toBeEnabled();
  });
});
