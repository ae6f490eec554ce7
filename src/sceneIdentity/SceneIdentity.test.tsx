import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { SceneIdentity } from "./SceneTitle";

function identity(name = "Launch plan") {
  const onSave = vi.fn();
  const onKey = vi.fn();
  render(
    <div onKeyDown={onKey}>
      <SceneIdentity name={name} placeholder="New scene" editable onSave={onSave} />
    </div>,
  );
  return { onSave, onKey };
}

describe("renaming in place", () => {
  it.each([
    ["Enter commits once, trimmed", "  Launch 2 {Enter}", [[{ name: "Launch 2" }]]],
    ["the same name saves nothing", "Launch plan{Enter}", []],
    ["only spaces save nothing", "   {Enter}", []],
    ["Escape cancels", "Launch 2{Escape}", []],
  ])("%s", async (_name, typed, saves) => {
    const { onSave } = identity();
    await userEvent.click(screen.getByRole("heading", { name: "Launch plan" }));
    const field = screen.getByRole("textbox", { name: "Scene name" });
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    // Leaving the field after Enter or Escape must not settle the same editing again.
    await userEvent.click(document.body);
    expect(onSave.mock.calls).toEqual(saves);
    expect(screen.queryByRole("textbox", { name: "Scene name" })).toBeNull();
  });

  it("leaving the field commits", async () => {
    const { onSave } = identity();
    await userEvent.click(screen.getByRole("heading", { name: "Launch plan" }));
    await userEvent.type(screen.getByRole("textbox", { name: "Scene name" }), "!");
    await userEvent.tab();
    expect(onSave.mock.calls).toEqual([[{ name: "Launch plan!" }]]);
  });

  it("Escape stops at the field", async () => {
    const { onKey } = identity();
    await userEvent.click(screen.getByRole("heading", { name: "Launch plan" }));
    await userEvent.keyboard("{Escape}");
    expect(onKey).not.toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
  });

  it("shows the placeholder in its own style when there is no name", () => {
    identity("");
    expect(screen.getByRole("heading", { name: "New scene" })).toHaveClass("placeholder");
  });
});
