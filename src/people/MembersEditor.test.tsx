import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { setCurrentUserId } from "../lib/server";
import { deferred } from "../lib/testSupport";
import type { Member } from "./roles";

const api = vi.hoisted(() => ({
  list: vi.fn(),
  roster: vi.fn(),
  add: vi.fn(),
  updateRole: vi.fn(),
  remove: vi.fn(),
  resendInvite: vi.fn(),
  searchUsers: vi.fn(),
  suggestions: vi.fn(),
}));
vi.mock("../lib/api/people", () => ({
  membersApi: { list: api.list, roster: api.roster, add: api.add, updateRole: api.updateRole, remove: api.remove, resendInvite: api.resendInvite },
  peopleSearchApi: { searchUsers: api.searchUsers, suggestions: api.suggestions },
}));

const { MembersEditor } = await import("./MembersEditor");

const owner: Member = { id: "m_owner", user_id: "usr_dev", name: "Dev User", email: "dev@x.io", role: "owner" };
const ada: Member = { id: "m_ada", user_id: "usr_ada", name: "Ada Park", github_username: "adapark", role: "admin" };
const lee: Member = { id: "m_lee", user_id: "usr_lee", name: "Lee", email: "lee@x.io", role: "member" };

const refusal = (text: string) => new Error(JSON.stringify({ error: text }));

function renderEditor(props: Partial<Parameters<typeof MembersEditor>[0]> = {}) {
  return render(
    <ContextMenuProvider>
      <MembersEditor sceneId="scn_1" {...props} />
    </ContextMenuProvider>,
  );
}

const rowOf = (name: string) => screen.getByText(name).closest("li")!;

beforeEach(() => {
  setCurrentUserId("usr_dev");
  for (const fn of Object.values(api)) fn.mockReset();
  api.list.mockResolvedValue([owner, ada, lee]);
  api.roster.mockResolvedValue([]);
  api.suggestions.mockResolvedValue({ suggestions: [] });
});
afterEach(() => {
  vi.useRealTimers();
  setCurrentUserId(null);
});

describe("members editor", () => {
  it("searches GitHub once after the typing stops and drops an answer that arrives late", async () => {
    vi.useFakeTimers();
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    api.searchUsers.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    renderEditor({ isWorld: true });
    await act(() => vi.advanceTimersByTimeAsync(0));
    const field = screen.getByRole("textbox");
    for (const text of ["a", "ad", "ada"]) {
      fireEvent.change(field, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    await act(() => vi.advanceTimersByTimeAsync(150));
    expect(api.searchUsers.mock.calls).toEqual([["ada", 8]]);
    fireEvent.change(field, { target: { value: "adap" } });
    await act(() => vi.advanceTimersByTimeAsync(350));
    first.resolve([{ id: 1, login: "ada-late", type: "User" }]);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.queryByText("ada-late")).toBeNull();
    second.resolve([{ id: 2, login: "adapark", type: "User" }]);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText("adapark")).toBeTruthy();
    expect(screen.getByText("GitHub · user")).toBeTruthy();
    expect(api.searchUsers.mock.calls).toEqual([
      ["ada", 8],
      ["adap", 8],
    ]);
  });

  it("puts back a refused role change and a refused removal where they were", async () => {
    api.updateRole.mockRejectedValue(refusal("Admins can't make owners"));
    api.remove.mockRejectedValue(refusal("Not now"));
    renderEditor();
    await screen.findByText("Ada Park");
    fireEvent.click(within(rowOf("Ada Park")).getByRole("button", { name: "Admin. Change role or remove" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /^Viewer/ }));
    expect(api.updateRole).toHaveBeenCalledWith("scn_1", "m_ada", "viewer");
    expect(await screen.findByText("Admins can't make owners")).toBeTruthy();
    expect(within(rowOf("Ada Park")).getByRole("button", { name: "Admin. Change role or remove" })).toBeTruthy();

    fireEvent.click(within(rowOf("Ada Park")).getByRole("button", { name: "Admin. Change role or remove" }));
    fireEvent.click(screen.getByText("Remove from scene"));
    expect(api.remove).toHaveBeenCalledWith("scn_1", "m_ada");
    expect(await screen.findByText("Not now")).toBeTruthy();
    const names = [...document.querySelectorAll(".members-list .member-name")].map((node) => node.textContent);
    expect(names).toEqual(["Dev User · you", "Ada Park", "lee@x.io"]);
  });

  it("keeps the only owner from stepping down or leaving", async () => {
    api.list.mockResolvedValue([owner, { ...ada, role: "owner", pending_invite: true }]);
    renderEditor();
    fireEvent.click(within(await waitFor(() => rowOf("Dev User · you"))).getByRole("button", { name: "Owner. Change role or remove" }));
    expect(screen.getByRole("menuitem", { name: /^Leave scene/ })).toHaveProperty("disabled", true);
    const roles = ["Viewer", "Member", "Admin", "Owner"].map((name) => screen.getByRole<HTMLButtonElement>("menuitem", { name: new RegExp(`^✓?${name}`) }).disabled);
    expect(roles).toEqual([true, true, true, false]);
    expect(screen.getByText("The only owner here. Make someone else an owner first.")).toBeTruthy();
  });

  it("shows a member who is a guest of the world rows and the footer only", async () => {
    setCurrentUserId("usr_noor");
    api.list.mockResolvedValue([owner, { id: "m_noor", user_id: "usr_noor", name: "Noor", role: "member" }]);
    api.roster.mockResolvedValue([{ ...owner, scene_id: "wld_1" }]);
    renderEditor({ inheritsWorldRoles: true });
    await screen.findByText("Noor · you");
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.queryByRole("button", { name: /Change role/ })).toBeNull();
    expect(screen.queryByText("Add to world")).toBeNull();
    expect(screen.getByText(/Only admins can invite people and change roles\./)).toBeTruthy();
  });
});
