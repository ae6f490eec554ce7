import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { MARKS, personMark } from "../ui/personMark";
import { audienceLabel, faceMark } from "./audience";

const api = vi.hoisted(() => ({ list: vi.fn(), roster: vi.fn() }));
vi.mock("../lib/api/people", () => ({ membersApi: { list: api.list, roster: api.roster }, peopleSearchApi: {} }));

const { SceneAudienceButton } = await import("./SceneAudienceButton");
const { PersonFace } = await import("./PersonFace");

beforeEach(() => {
  api.list.mockReset();
  api.roster.mockReset();
});

describe("audience texts and faces", () => {
  it.each([
    ["Acme", true, 2, "Everyone in Acme can see this (2 people)"],
    ["Acme", true, null, "Everyone in Acme can see this"],
    ["Acme", false, 1, "Only 1 person can see this"],
    ["Acme", false, 0, "Only its people can see this"],
  ])("%s shared=%s people=%s", (world, shared, people, text) => expect(audienceLabel(world, shared, people)).toBe(text));

  it.each([
    ["Ada Lovelace", "AL"],
    ["mary-jane watson", "MJ"],
    ["lee.park@x.io", "LP"],
    ["", "?"],
  ])("initials of %j", (name, initials) => expect(personMark(MARKS.face, "", name).initials).toBe(initials));

  it("keeps the hue under 360 at every step", () => {
    let hue = 0;
    for (const unit of "usr_ada") hue = (hue * 31 + unit.charCodeAt(0)) % 360;
    expect(faceMark({ id: "p", user_id: "usr_ada" }).hue).toBe(hue);
  });

  it("switches a face to initials for good once its picture fails", () => {
    render(<PersonFace person={{ id: "p", name: "Noor-Haddad", avatar_url: "https://x.io/a.png" }} />);
    fireEvent.error(document.querySelector("img")!);
    expect(screen.getByTitle("Noor-Haddad").textContent).toBe("NH");
  });
});

describe("audience button", () => {
  it("counts zero people when the roster fails and shows the number", async () => {
    api.roster.mockRejectedValue(new Error("down"));
    render(<SceneAudienceButton sceneId="s" worldName="Acme" shared onSetShared={() => {}} />);
    const button = await screen.findByRole("button", { name: "Everyone in Acme can see this (0 people)" });
    expect(button.querySelector(".audience-count")?.textContent).toBe("0");
  });

  it("shows only the draft person while private, and the note in place of managing", async () => {
    const onSetShared = vi.fn();
    api.roster.mockResolvedValue([{ id: "a" }, { id: "b" }]);
    render(
      <ContextMenuProvider>
        <SceneAudienceButton sceneId="s" worldName="Acme" shared={false} draftPeople={[{ id: "me", name: "Dev User", role: "owner" }]} onSetShared={onSetShared} />
      </ContextMenuProvider>,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Only 1 person can see this" }));
    expect(screen.getByText("You can invite people once the scene has started.")).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: /Only people here/ }));
    expect(onSetShared).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("radio", { name: /Everyone in Acme/ }));
    expect(onSetShared).toHaveBeenCalledWith(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
