import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KeyboardShortcutsDialog } from "./KeyboardShortcutsDialog";
import {
  chordLabel,
  chordMatches,
  chordsOf,
  displayChords,
  findBinding,
  keyCaps,
  KEYMAP,
  openShortcutsDialog,
  shortcutLabel,
  tooltipShortcut,
  useContextKeyBinding,
  useKeyBinding,
  useShiftHeldAttribute,
  type KeyContext,
} from "./keymap";

const press = (key: string, mods: Partial<Record<"meta" | "ctrl" | "alt" | "shift", boolean>> = {}) => ({
  key,
  metaKey: mods.meta ?? false,
  ctrlKey: mods.ctrl ?? false,
  altKey: mods.alt ?? false,
  shiftKey: mods.shift ?? false,
});

function onPlatform(platform: string) {
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
}

function inHost() {
  window.__TOVREL_HOST__ = { invoke: () => Promise.resolve(null) };
}

function keyDown(target: Element | Window, key: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
}

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__TOVREL_HOST__;
});

describe("chord matching", () => {
  it("reads mod as Meta on Apple and Ctrl elsewhere", () => {
    type Row = [string, string, ReturnType<typeof press>, boolean, boolean];
    const cases: Row[] = [
      ["mod+k with Meta", "mod+k", press("k", { meta: true }), true, false],
      ["mod+k with Ctrl", "mod+k", press("K", { ctrl: true }), false, true],
      ["ctrl+tab is Ctrl on both", "ctrl+tab", press("Tab", { ctrl: true }), true, true],
      ["ctrl+shift+tab needs Shift", "ctrl+shift+tab", press("Tab", { ctrl: true }), false, false],
      ["? matches with Shift", "?", press("?", { shift: true }), true, true],
      ["a digit matches without Shift", "1", press("1"), true, true],
      ["a bare letter refuses Ctrl", "s", press("s", { ctrl: true }), false, false],
      ["a word key refuses Shift", "tab", press("Tab", { shift: true }), false, false],
      ["shift+tab", "shift+tab", press("Tab", { shift: true }), true, true],
      ["space bar", "space", press(" "), true, true],
      ["alt must match", "mod+k", press("k", { meta: true, ctrl: true, alt: true }), false, false],
    ];
    for (const [name, chord, key, apple, other] of cases) {
      expect(chordMatches(chord, key, true), `${name} (Apple)`).toBe(apple);
      expect(chordMatches(chord, key, false), `${name} (other)`).toBe(other);
    }
  });
});

describe("the table", () => {
  it("holds every row once, and refuses an unknown id", () => {
    expect(KEYMAP).toHaveLength(32);
    expect(new Set(KEYMAP.map((row) => row.id)).size).toBe(32);
    expect(() => findBinding("tile.spin")).toThrow('keymap: no binding "tile.spin" — add it to KEYMAP first');
  });

  it("binds desktop chords only inside the host and never Escape", () => {
    const close = findBinding("sheet.close");
    expect(chordsOf(close, false)).toEqual(["space"]);
    expect(chordsOf(findBinding("job.close"), false)).toEqual([]);
    expect(chordsOf(findBinding("job.new"), false)).toEqual(["c"]);
    expect(chordsOf(findBinding("job.new"), true)).toEqual(["c", "mod+n"]);
  });

  it("shows chords as key caps on each platform", () => {
    expect(displayChords(findBinding("scene.goto"), false)).toEqual(["1…9"]);
    expect(displayChords(findBinding("scene.goto"), true)).toEqual(["1…9", "mod+1…9"]);
    expect(displayChords(findBinding("tile.open"), true)).toEqual(["space", "enter"]);
    expect(keyCaps("mod+shift+n", true)).toEqual(["⌘", "⇧", "N"]);
    expect(keyCaps("mod+shift+n", false)).toEqual(["Ctrl", "Shift", "N"]);
    expect(keyCaps("ctrl+alt+escape", true)).toEqual(["⌃", "⌥", "Esc"]);
    expect(keyCaps("mod+1…9", false)).toEqual(["Ctrl", "1…9"]);
    onPlatform("MacIntel");
    expect(shortcutLabel("tile.open")).toBe("Space");
    expect(tooltipShortcut("scene.new")).toBe("S");
    inHost();
    expect(tooltipShortcut("scene.new")).toBe("⌘⇧N");
  });

  it.each([
    // Apple platforms set the caps together; elsewhere the caps are words and a space parts them.
    ["MacIntel", { palette: "⌘K", send: "⌘⏎", sidebar: "⌘\\", group: "⌘G", newScene: "⌘⇧N", click: "⇧" }],
    ["iPhone", { palette: "⌘K", send: "⌘⏎", sidebar: "⌘\\", group: "⌘G", newScene: "⌘⇧N", click: "⇧" }],
    ["Linux x86_64", { palette: "Ctrl K", send: "Ctrl ⏎", sidebar: "Ctrl \\", group: "Ctrl G", newScene: "Ctrl Shift N", click: "Shift" }],
    ["Win32", { palette: "Ctrl K", send: "Ctrl ⏎", sidebar: "Ctrl \\", group: "Ctrl G", newScene: "Ctrl Shift N", click: "Shift" }],
  ])("hints in running text on %s", (platform, hints) => {
    onPlatform(platform);
    inHost();
    expect({
      palette: shortcutLabel("palette"),
      send: chordLabel("mod+enter"),
      sidebar: chordLabel("mod+\\"),
      group: chordLabel("mod+g"),
      newScene: tooltipShortcut("scene.new"),
      click: chordLabel("shift"),
    }).toEqual(hints);
  });
});

describe("dispatching", () => {
  function bind(id: string, options: { isActive?: (context: KeyContext) => boolean; enabled?: boolean } = {}) {
    const handler = vi.fn();
    const hook = renderHook(({ enabled }) =>
      options.isActive
        ? useContextKeyBinding(id, handler, options.isActive, enabled)
        : useKeyBinding(id, handler, enabled),
    { initialProps: { enabled: options.enabled ?? true } });
    return { handler, hook };
  }

  it("lets context bindings that apply win over plain ones", () => {
    onPlatform("Linux x86_64");
    let tileUnderPointer = true;
    const goto = bind("scene.goto");
    const size = bind("tile.size", { isActive: () => tileUnderPointer });
    expect(keyDown(window, "2").defaultPrevented).toBe(true);
    expect(size.handler).toHaveBeenCalledWith("2", { frame: null });
    expect(goto.handler).not.toHaveBeenCalled();
    tileUnderPointer = false;
    keyDown(window, "2");
    expect(goto.handler).toHaveBeenCalledWith("2", { frame: null });
    expect(size.handler).toHaveBeenCalledTimes(1);
    goto.hook.unmount();
    size.hook.unmount();
  });

  it("keeps plain keys out of fields and separators, but not modified ones", () => {
    onPlatform("Linux x86_64");
    const scene = bind("scene.new");
    const palette = bind("palette");
    const move = bind("tile.move");
    render(
      <div>
        <input aria-label="name" />
        <div role="separator" tabIndex={0} aria-label="edge" />
      </div>,
    );
    const field = screen.getByLabelText("name");
    expect(keyDown(field, "s").defaultPrevented).toBe(false);
    expect(scene.handler).not.toHaveBeenCalled();
    keyDown(field, "k", { ctrlKey: true });
    expect(palette.handler).toHaveBeenCalledWith("mod+k", { frame: null });
    keyDown(screen.getByLabelText("edge"), "ArrowLeft");
    expect(move.handler).not.toHaveBeenCalled();
    keyDown(document.body, "ArrowLeft");
    expect(move.handler).toHaveBeenCalledTimes(1);
    for (const bound of [scene, palette, move]) bound.hook.unmount();
  });

  it("adds the desktop chords only inside the host, and does not repeat a once binding", () => {
    onPlatform("Linux x86_64");
    const outside = bind("job.new");
    expect(keyDown(window, "n", { ctrlKey: true }).defaultPrevented).toBe(false);
    outside.hook.unmount();
    inHost();
    const job = bind("job.new");
    const scene = bind("scene.new");
    keyDown(window, "n", { ctrlKey: true });
    keyDown(window, "N", { ctrlKey: true, shiftKey: true });
    expect(job.handler).toHaveBeenCalledTimes(1);
    expect(scene.handler).toHaveBeenCalledTimes(1);

    const open = bind("tile.open");
    const next = bind("scene.next");
    keyDown(window, " ");
    keyDown(window, " ", { repeat: true });
    keyDown(window, "j");
    keyDown(window, "j", { repeat: true });
    expect(open.handler).toHaveBeenCalledTimes(1);
    expect(next.handler).toHaveBeenCalledTimes(2);
    for (const bound of [job, scene, open, next]) bound.hook.unmount();
  });

  it("stops when disabled and takes a forwarded '.' only from the page's own frames", () => {
    const settings = bind("cell.settings", { enabled: false });
    keyDown(window, ".");
    expect(settings.handler).not.toHaveBeenCalled();
    settings.hook.rerender({ enabled: true });
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const post = (data: unknown, source: MessageEventSource | null) =>
      act(() => {
        window.dispatchEvent(new MessageEvent("message", { data, source }));
      });
    post({ type: "tovrel:key", key: "." }, window);
    post({ type: "tovrel:key", key: "a" }, frame.contentWindow);
    post({ type: "tovrel:key", key: 46 }, frame.contentWindow);
    expect(settings.handler).not.toHaveBeenCalled();
    post({ type: "tovrel:key", key: "." }, frame.contentWindow);
    expect(settings.handler).toHaveBeenCalledWith(".", { frame: frame.contentWindow });
    settings.hook.unmount();
    frame.remove();
  });
});

describe("KeyboardShortcutsDialog", () => {
  it("opens with '?', lists the groups, and closes with '?', Escape or the backdrop", () => {
    onPlatform("Linux x86_64");
    render(<KeyboardShortcutsDialog />);
    keyDown(window, "?", { shiftKey: true });
    const dialog = screen.getByRole("dialog", { name: "Keyboard shortcuts" });
    const titles = [...dialog.querySelectorAll(".kb-group-title")].map((title) => title.textContent);
    expect(titles).toEqual(["Anywhere", "Navigate", "Jobs", "Scene", "Fullscreen asset", "Composer", "Canvas code editor", "Menus and popovers"]);
    const send = [...dialog.querySelectorAll(".kb-row")].find((row) => row.textContent?.includes("Send"));
    expect(send?.querySelector(".kb-keys")?.textContent).toBe("⏎orCtrl⏎");
    expect(screen.getByRole("button", { name: "Close" })).toHaveTextContent("Esc");
    keyDown(window, "?", { shiftKey: true });
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => openShortcutsDialog());
    keyDown(window, "Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => openShortcutsDialog());
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.mouseDown(document.querySelector(".kb-backdrop")!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("useShiftHeldAttribute", () => {
  it("marks the page while Shift is down and clears it when the window loses focus", () => {
    renderHook(() => useShiftHeldAttribute());
    const root = document.documentElement;
    keyDown(window, "Shift", { shiftKey: true });
    expect(root).toHaveAttribute("data-shift-held", "true");
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keyup", { key: "Shift", shiftKey: false }));
    });
    expect(root).toHaveAttribute("data-shift-held", "false");
    act(() => {
      window.dispatchEvent(new Event("blur"));
    });
    expect(root).not.toHaveAttribute("data-shift-held");
  });
});
