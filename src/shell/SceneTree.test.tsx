import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Scene } from "../lib/types";
import { SceneTree, type SceneTreeProps } from "./SceneTree";
import { foldersToOpen, readIdList } from "./sceneTreeOpen";

const W = "w";
const s = (id: string, parent: string, extra: Partial<Scene> = {}): Scene => ({ id, name: id, parent_id: parent, root_scene_id: W, ...extra });

function setup(scenes: Scene[], overrides: Partial<SceneTreeProps> = {}) {
  const props: SceneTreeProps = {
    scenes,
    selectedSceneId: null,
    drafting: false,
    home: false,
    onHome: vi.fn(),
    error: null,
    onNew: vi.fn(),
    onOpen: vi.fn(),
    worldId: W,
    open: new Set(),
    onToggle: vi.fn(),
    onMove: vi.fn(),
    onGroup: vi.fn(),
    onBackgroundMenu: vi.fn(),
    onMenu: vi.fn(),
    onPin: vi.fn(),
    onArchive: vi.fn(),
    guest: false,
    canArrange: true,
    ...overrides,
  };
  render(<SceneTree {...props} />);
  return props;
}

const pinnedRows = () => within(screen.getByRole("list", { name: "Pinned" })).queryAllByRole("button").map((b) => b.textContent);

beforeEach(() => localStorage.clear());

describe("SceneTree", () => {
  it("shows five recent scenes, then all of them, and hides other people's", async () => {
    const recent = Array.from({ length: 7 }, (_, i) => s(`r${i}`, W, { pinned: false, mine: true, last_activity_at: `2026-01-0${i + 1}T00:00:00Z` }));
    setup([...recent, s("theirs", W, { pinned: false })]);
    const list = screen.getByRole("list", { name: "Recent" });
    expect(within(list).getAllByRole("listitem")).toHaveLength(5);
    await userEvent.click(screen.getByRole("button", { name: "Show more" }));
    expect(within(list).getAllByRole("listitem")).toHaveLength(7);
    expect(within(list).getAllByRole("listitem")[0]).toHaveTextContent("r6");
    expect(screen.getByRole("button", { name: "Show less" })).toBeInTheDocument();
    expect(screen.queryByText("theirs")).toBeNull();
  });

  it("marks folders with their count and waits, and folds by the plate without opening", async () => {
    const props = setup([s("f", W), s("c1", "f", { needs_you: { kind: "question", title: "?" } }), s("c2", "f", { needs_you: { kind: "send", title: "x" } })]);
    expect(screen.getByLabelText("2 inside")).toHaveTextContent("2");
    expect(screen.getByLabelText("2 scenes need you")).toBeInTheDocument();
    await userEvent.click(screen.getByTitle("Unfold: 2 inside"));
    expect(props.onToggle).toHaveBeenCalledWith("f");
    expect(props.onOpen).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole("button", { name: /^f/ }), { key: "ArrowRight" });
    expect(props.onToggle).toHaveBeenCalledTimes(2);
  });

  it("picks with Ctrl and Shift, groups the picks with Ctrl+G, and leaves typing alone", async () => {
    const scenes = [s("a", W, { sort_order: 0 }), s("b", W, { sort_order: 1 }), s("c", W, { sort_order: 2 }), s("d", W, { sort_order: 3 })];
    const props = setup(scenes);
    const rowOf = (id: string) => screen.getByRole("button", { name: id });
    await userEvent.click(rowOf("b"));
    expect(props.onOpen).toHaveBeenCalledWith(scenes[1]);
    fireEvent.click(rowOf("d"), { shiftKey: true });
    expect(screen.getByText(/3 picked/)).toBeInTheDocument();
    fireEvent.click(rowOf("c"), { ctrlKey: true });
    expect(screen.getByText(/2 picked/)).toBeInTheDocument();
    expect(props.onOpen).toHaveBeenCalledTimes(1);

    const field = document.createElement("input");
    document.body.appendChild(field);
    fireEvent.keyDown(field, { key: "g", ctrlKey: true });
    expect(props.onGroup).not.toHaveBeenCalled();
    field.remove();

    fireEvent.keyDown(document.body, { key: "G", ctrlKey: true });
    expect(props.onGroup).toHaveBeenCalledWith([scenes[1], scenes[3]]);
    expect(screen.queryByText(/picked/)).toBeNull();
  });

  it("offers the picked scenes to the row menu only when the row is one of them", () => {
    const scenes = [s("a", W, { sort_order: 0 }), s("b", W, { sort_order: 1 }), s("c", W, { sort_order: 2 })];
    const props = setup(scenes);
    fireEvent.click(screen.getByRole("button", { name: "a" }), { metaKey: true });
    fireEvent.click(screen.getByRole("button", { name: "b" }), { metaKey: true });
    fireEvent.contextMenu(screen.getByRole("button", { name: "b" }));
    expect(vi.mocked(props.onMenu).mock.calls[0][2].scenes).toEqual([scenes[0], scenes[1]]);
    fireEvent.contextMenu(screen.getByRole("button", { name: "c" }));
    expect(vi.mocked(props.onMenu).mock.calls[1][2].scenes).toEqual([scenes[2]]);
  });

  it("shows skeleton rows while loading and the error in their place", () => {
    setup([], { scenes: null });
    expect(document.querySelectorAll(".scene-skeleton")).toHaveLength(5);
    cleanup();
    setup([], { scenes: null, error: "boom" });
    expect(document.querySelectorAll(".scene-skeleton")).toHaveLength(0);
    expect(pinnedRows()).toEqual([]);
    expect(screen.getByText("boom")).toBeInTheDocument();
  });
});

describe("fold memory", () => {
  const own = (id: string, parent: string) => s(id, parent, { mine: true });

  it("opens the folders of the user's scenes that are new or moved, once", () => {
    const scenes = [s("f", W), own("x", "f"), s("g", W), own("y", "g")];
    const first = foldersToOpen(scenes, []);
    expect(first.open.sort()).toEqual(["f", "g"]);
    expect(foldersToOpen(scenes, first.keys).open).toEqual([]);
    const moved = scenes.map((scene) => (scene.id === "y" ? { ...scene, parent_id: "f" } : scene));
    expect(foldersToOpen(moved, first.keys).open).toEqual(["f"]);
  });

  it.each([["not json"], ['{"a":1}'], ["[1,2]"], ['["a",2]']])("reads a stored %s as empty", (stored) => {
    localStorage.setItem("k", stored);
    expect(readIdList("k")).toEqual([]);
  });
});
