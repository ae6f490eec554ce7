import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "./fakeMedia";
import { createUploadSlots } from "./uploadSlots";
import { useSceneDrop } from "./useSceneDrop";

const runFileUpload = vi.hoisted(() => vi.fn());
vi.mock("../uploads", async (load) => ({ ...(await load<typeof import("../uploads")>()), runFileUpload }));

beforeEach(() => {
  runFileUpload.mockReset();
});

const file = (name: string, size = 3) => {
  const made = new File(["abc"], name);
  Object.defineProperty(made, "size", { value: size });
  return made;
};

function paste(target: Element, files: File[]) {
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", { value: { files } });
  act(() => void target.dispatchEvent(event));
}

describe("useSceneDrop", () => {
  it.each([
    ["a text field", "<input type='text'>", false],
    ["a text area", "<textarea></textarea>", false],
    ["editable content", "<div contenteditable='true'><p>note</p></div>", false],
    ["editable content set empty", "<div contenteditable=''></div>", false],
    ["the canvas", "<section class='canvas'><div class='tile'></div></section>", true],
  ])("a file pasted in %s becomes a cell: %s", (_label, html, taken) => {
    runFileUpload.mockReturnValue(new Promise(() => {}));
    document.body.innerHTML = html;
    const hook = renderHook(() => useSceneDrop({ baseUrl: "http://svc", authToken: "t", sceneId: "s1" }));
    paste(document.body.firstElementChild!.firstElementChild ?? document.body.firstElementChild!, [file("shot.png")]);
    expect(runFileUpload.mock.calls.length).toBe(taken ? 1 : 0);
    expect(hook.result.current.pending.length).toBe(taken ? 1 : 0);
  });

  it("of two dropped files, the one over the limit fails at once and the other becomes a cell", async () => {
    const upload = deferred<{ url: string; name: string; size: number; assetId: string }>();
    runFileUpload.mockReturnValue(upload.promise);
    const onAdded = vi.fn();
    const hook = renderHook(() => useSceneDrop({ baseUrl: "http://svc", authToken: "t", sceneId: "s1", onAdded }));
    const drop = { preventDefault: vi.fn(), stopPropagation: vi.fn(), defaultPrevented: false, dataTransfer: { types: ["Files"], files: [file("huge.mov", 2 * 1024 ** 3), file("small.txt")] } };
    act(() => hook.result.current.dropProps.onDrop(drop as never));
    expect(hook.result.current.pending.map((row) => [row.name, row.error ?? "uploading"])).toEqual([
      ["huge.mov", "huge.mov is 2.0 GB — over the 1.0 GB limit"],
      ["small.txt", "uploading"],
    ]);
    expect(runFileUpload).toHaveBeenCalledTimes(1);
    expect(runFileUpload.mock.calls[0][1]).toEqual({ baseUrl: "http://svc", authToken: "t", sceneId: "s1" });
    await act(() => { upload.resolve({ url: "u", name: "small.txt", size: 3, assetId: "c1" }); return Promise.resolve(); });
    expect(hook.result.current.pending.map((row) => row.name)).toEqual(["huge.mov"]);
    expect(onAdded).toHaveBeenCalledWith(expect.objectContaining({ assetId: "c1" }));
  });

  it("leaves a drop alone that another handler took, or when there is no scene", () => {
    const taken = renderHook(() => useSceneDrop({ baseUrl: "http://svc", authToken: "t", sceneId: "s1" }));
    const event = { preventDefault: vi.fn(), stopPropagation: vi.fn(), defaultPrevented: true, dataTransfer: { types: ["Files"], files: [file("a.txt")] } };
    act(() => taken.result.current.dropProps.onDrop(event as never));
    const noScene = renderHook(() => useSceneDrop({ baseUrl: "http://svc", authToken: "t", sceneId: null }));
    act(() => noScene.result.current.dropProps.onDrop({ ...event, defaultPrevented: false } as never));
    expect(runFileUpload).not.toHaveBeenCalled();
  });
});

describe("upload slots", () => {
  it("runs at most four at once; the next starts as one ends", async () => {
    const slots = createUploadSlots(4);
    const gates = Array.from({ length: 6 }, () => deferred<void>());
    const started: number[] = [];
    const runs = gates.map((gate, i) =>
      slots.run(() => {
        started.push(i);
        return gate.promise;
      }),
    );
    await Promise.resolve();
    expect(started).toEqual([0, 1, 2, 3]);
    gates[2].reject(new Error("failed"));
    await runs[2].catch(() => undefined);
    await Promise.resolve();
    expect(started).toEqual([0, 1, 2, 3, 4]);
    gates.forEach((gate) => gate.resolve());
    await Promise.all(runs.map((run) => run.catch(() => undefined)));
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
  });
});
