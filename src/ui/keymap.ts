import { useEffect, useRef } from "react";
import { isDesktopHost } from "../lib/host";
import { listenToFrameMessages } from "./frames";

// Every shortcut of the client is a row here. Components bind handlers to a row's id; one
// capture-phase listener decides which handlers a key press reaches. Escape is never a binding:
// it belongs to the escape-layer stack.

export type KeyScope = "global" | "navigate" | "jobs" | "scene" | "fullscreen" | "composer" | "editor" | "menu";

export type KeymapRow = {
  id: string;
  combo: string;
  also?: readonly string[];
  desktop?: readonly string[];
  display?: string;
  label: string;
  scope: KeyScope;
  when?: string;
  once?: boolean;
};

export const SCOPES: readonly { scope: KeyScope; title: string }[] = [
  { scope: "global", title: "Anywhere" },
  { scope: "navigate", title: "Navigate" },
  { scope: "jobs", title: "Jobs" },
  { scope: "scene", title: "Scene" },
  { scope: "fullscreen", title: "Fullscreen asset" },
  { scope: "composer", title: "Composer" },
  { scope: "editor", title: "Canvas code editor" },
  { scope: "menu", title: "Menus and popovers" },
];

const DIGITS_2_TO_9 = ["2", "3", "4", "5", "6", "7", "8", "9"];

export const KEYMAP: readonly KeymapRow[] = [
  { id: "app.shortcuts", scope: "global", combo: "?", desktop: ["mod+/"], label: "Show this list" },
  { id: "dismiss", scope: "global", combo: "escape", label: "Close whatever is on top", when: "one layer per press" },
  { id: "palette", scope: "global", combo: "mod+k", label: "Go to anything — scene, job, asset" },
  { id: "app.refresh", scope: "global", combo: "r", desktop: ["mod+r"], label: "Refresh the scene" },
  { id: "scene.new", scope: "navigate", combo: "s", desktop: ["mod+shift+n"], label: "New scene" },
  { id: "scene.newPrivate", scope: "navigate", combo: "p", label: "New private scene" },
  {
    id: "scene.goto",
    scope: "navigate",
    combo: "1",
    also: DIGITS_2_TO_9,
    desktop: ["1", ...DIGITS_2_TO_9].map((digit) => `mod+${digit}`),
    display: "1…9",
    label: "Go to scene 1–9",
  },
  { id: "scene.next", scope: "navigate", combo: "j", desktop: ["ctrl+tab"], label: "Next scene" },
  { id: "scene.previous", scope: "navigate", combo: "k", desktop: ["ctrl+shift+tab"], label: "Previous scene" },
  { id: "scene.focus", scope: "navigate", combo: "f", also: ["mod+\\"], desktop: ["mod+shift+f"], label: "Hide or show the sidebar" },
  { id: "job.new", scope: "jobs", combo: "c", desktop: ["mod+n"], label: "New job" },
  { id: "job.close", scope: "jobs", combo: "escape", desktop: ["mod+w"], label: "Close the job", when: "popped out: docks first" },
  { id: "job.expand", scope: "jobs", combo: "e", desktop: ["mod+shift+e"], label: "Pop the job out / dock it" },
  { id: "scene.add", scope: "scene", combo: "a", desktop: ["mod+shift+a"], label: "Add to scene" },
  { id: "note.new", scope: "scene", combo: "n", label: "New note" },
  { id: "tile.next", scope: "scene", combo: "tab", label: "Focus the next tile" },
  { id: "tile.prev", scope: "scene", combo: "shift+tab", label: "Focus the previous tile" },
  {
    id: "tile.open",
    scope: "scene",
    combo: "space",
    also: ["enter"],
    label: "Open the cell full screen",
    when: "the one under the pointer, else the focused one",
    once: true,
  },
  { id: "cell.settings", scope: "scene", combo: ".", label: "Open or close the cell's settings", when: "the one under the pointer", once: true },
  {
    id: "tile.move",
    scope: "scene",
    combo: "arrowleft",
    also: ["arrowright", "arrowup", "arrowdown"],
    display: "←→↑↓",
    label: "Move the cell",
    when: "changes the layout for everyone",
  },
  {
    id: "tile.size",
    scope: "scene",
    combo: "1",
    also: DIGITS_2_TO_9,
    display: "1…4",
    label: "Size the cell: small, medium, large, extra large",
    when: "the one under the pointer; with none, the numbers go to a scene",
    once: true,
  },
  { id: "sheet.close", scope: "fullscreen", combo: "escape", also: ["space"], label: "Close", when: "works from inside a canvas too", once: true },
  { id: "sheet.settings", scope: "fullscreen", combo: ".", label: "Open or close the cell's settings", once: true },
  { id: "sheet.find", scope: "fullscreen", combo: "mod+f", label: "Find in this cell", once: true },
  { id: "sheet.prev", scope: "fullscreen", combo: "arrowleft", label: "Previous asset" },
  { id: "sheet.next", scope: "fullscreen", combo: "arrowright", label: "Next asset" },
  { id: "composer.send", scope: "composer", combo: "enter", also: ["mod+enter"], label: "Send" },
  { id: "composer.newline", scope: "composer", combo: "shift+enter", label: "New line" },
  { id: "composer.cancelVoice", scope: "composer", combo: "escape", label: "Cancel dictation", when: "while recording" },
  { id: "editor.save", scope: "editor", combo: "mod+enter", label: "Save and re-render" },
  { id: "editor.close", scope: "editor", combo: "escape", label: "Close without saving" },
  { id: "menu.close", scope: "menu", combo: "escape", label: "Close the menu" },
];

export function findBinding(id: string): KeymapRow {
  const row = KEYMAP.find((candidate) => candidate.id === id);
  if (!row) throw new Error(`keymap: no binding "${id}" — add it to KEYMAP first`);
  return row;
}

export function isApplePlatform(): boolean {
  const platform = navigator.platform || navigator.userAgent;
  return /Mac|iPhone|iPad/.test(platform);
}

export type KeyPress = { key: string; metaKey: boolean; ctrlKey: boolean; altKey: boolean; shiftKey: boolean };

function keyToken(key: string): string {
  return key === " " ? "space" : key.toLowerCase();
}

export function chordMatches(chord: string, press: KeyPress, apple: boolean = isApplePlatform()): boolean {
  const tokens = chord.split("+");
  const key = tokens[tokens.length - 1];
  const mods = new Set(tokens.slice(0, -1));
  const hasMod = mods.has("mod");
  if (press.metaKey !== (apple && hasMod)) return false;
  if (press.ctrlKey !== (mods.has("ctrl") || (hasMod && !apple))) return false;
  if (press.altKey !== mods.has("alt")) return false;
  const shiftFree = mods.size === 0 && key.length === 1;
  if (!shiftFree && press.shiftKey !== mods.has("shift")) return false;
  return keyToken(press.key) === key;
}

/** A row's chords for binding: everywhere, then the desktop host's own; never Escape. */
export function chordsOf(row: KeymapRow, desktop: boolean = isDesktopHost()): string[] {
  const chords = [row.combo, ...(row.also ?? []), ...(desktop ? (row.desktop ?? []) : [])];
  return chords.filter((chord) => chord !== "escape");
}

export type KeyContext = { frame: Window | null };
type Handler = (chord: string, context: KeyContext) => void;

type Binding = {
  chords: string[];
  once: boolean;
  run: Handler;
  isActive?: (context: KeyContext) => boolean;
};

const bindings = new Set<Binding>();
let listening = false;

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.getAttribute("role") === "separator") return true;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

/** Runs the handlers a press reaches; true when any ran (the caller then prevents the default). */
export function dispatchKey(press: KeyPress & { repeat: boolean }, editable: boolean, context: KeyContext): boolean {
  const apple = isApplePlatform();
  const matched: { binding: Binding; chord: string }[] = [];
  for (const binding of bindings) {
    const chord = binding.chords.find((candidate) => chordMatches(candidate, press, apple));
    if (chord === undefined) continue;
    if (editable && !chord.startsWith("mod+") && !chord.startsWith("ctrl+")) continue;
    if (press.repeat && binding.once) continue;
    matched.push({ binding, chord });
  }
  const inContext = matched.filter(({ binding }) => binding.isActive?.(context) === true);
  const chosen = inContext.length > 0 ? inContext : matched.filter(({ binding }) => !binding.isActive);
  for (const { binding, chord } of chosen) binding.run(chord, context);
  return chosen.length > 0;
}

const FORWARDED_KEYS = new Set(["."]);

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener(
    "keydown",
    (event) => {
      if (dispatchKey(event, isEditable(event.target), { frame: null })) event.preventDefault();
    },
    true,
  );
  listenToFrameMessages("tovrel:key", ({ key }, source) => {
    if (typeof key !== "string" || !FORWARDED_KEYS.has(key)) return;
    const press = { key, metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, repeat: false };
    dispatchKey(press, false, { frame: source });
  });
}

function useBinding(id: string, handler: Handler, isActive: ((context: KeyContext) => boolean) | undefined, enabled: boolean) {
  const row = findBinding(id);
  const latestHandler = useRef(handler);
  latestHandler.current = handler;
  const latestPredicate = useRef(isActive);
  latestPredicate.current = isActive;
  const hasPredicate = isActive !== undefined;
  useEffect(() => {
    if (!enabled) return;
    const chords = chordsOf(row);
    if (chords.length === 0) return;
    const binding: Binding = {
      chords,
      once: row.once === true,
      run: (chord, context) => latestHandler.current(chord, context),
      isActive: hasPredicate ? (context) => latestPredicate.current?.(context) === true : undefined,
    };
    bindings.add(binding);
    listen();
    return () => {
      bindings.delete(binding);
    };
  }, [row, enabled, hasPredicate]);
}

export function useKeyBinding(id: string, handler: Handler, enabled: boolean = true): void {
  useBinding(id, handler, undefined, enabled);
}

export function useContextKeyBinding(
  id: string,
  handler: Handler,
  isActive: (context: KeyContext) => boolean,
  enabled: boolean = true,
): void {
  useBinding(id, handler, isActive, enabled);
}

let shiftListening = false;

/** Keeps "data-shift-held" on the html element while Shift is down. */
export function useShiftHeldAttribute(): void {
  useEffect(() => {
    if (shiftListening) return;
    shiftListening = true;
    const root = document.documentElement;
    const track = (event: KeyboardEvent) => root.setAttribute("data-shift-held", String(event.shiftKey));
    window.addEventListener("keydown", track, true);
    window.addEventListener("keyup", track, true);
    window.addEventListener("blur", () => root.removeAttribute("data-shift-held"));
  }, []);
}

export const SHORTCUTS_EVENT = "tovrel:keyboard-shortcuts";

export function openShortcutsDialog(): void {
  window.dispatchEvent(new Event(SHORTCUTS_EVENT));
}

// Display.

export function displayChords(row: KeymapRow, desktop: boolean = isDesktopHost()): string[] {
  const chords = row.display !== undefined ? [row.display] : [row.combo, ...(row.also ?? [])];
  const firstDesktop = row.desktop?.[0];
  if (desktop && firstDesktop !== undefined) {
    chords.push(row.display !== undefined ? firstDesktop.replace(/\d$/, row.display) : firstDesktop);
  }
  return chords;
}

const CAPS: Record<string, [apple: string, other: string]> = {
  mod: ["⌘", "Ctrl"],
  ctrl: ["⌃", "Ctrl"],
  shift: ["⇧", "Shift"],
  alt: ["⌥", "Alt"],
};

const KEY_CAPS: Record<string, string> = {
  enter: "⏎",
  escape: "Esc",
  space: "Space",
  tab: "⇥",
  arrowleft: "←",
  arrowright: "→",
  arrowup: "↑",
  arrowdown: "↓",
};

export function keyCaps(chord: string, apple: boolean = isApplePlatform()): string[] {
  return chord.split("+").map((token) => {
    const modifier = CAPS[token];
    if (modifier) return apple ? modifier[0] : modifier[1];
    return KEY_CAPS[token] ?? token.toUpperCase();
  });
}

/**
 * A chord as one hint in running text, from the same caps the shortcuts dialog shows: "⌘K" on
 * Apple platforms, "Ctrl K" elsewhere, where the caps are words that must not run together.
 */
export function chordLabel(chord: string, apple: boolean = isApplePlatform()): string {
  return keyCaps(chord, apple).join(apple ? "" : " ");
}

export function shortcutLabel(id: string): string {
  return chordLabel(displayChords(findBinding(id))[0]);
}

export function tooltipShortcut(id: string): string {
  const row = findBinding(id);
  return chordLabel(isDesktopHost() && row.desktop?.[0] !== undefined ? row.desktop[0] : row.combo);
}
