import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { Cell } from "../lib/types";

const api = vi.hoisted(() => ({ roster: vi.fn(), sendCell: vi.fn() }));
vi.mock("../lib/api/people", () => ({ membersApi: { roster: api.roster } }));
vi.mock("../lib/api/scenes", () => ({ viewsApi: { sendCell: api.sendCell } }));

const { ShareCellSheet } = await import("./ShareCellSheet");

const cell: Cell = { id: "ast_1", type: "note", name: "Plan", link_shared: false };
const roster = [
  { id: "1", user_id: "u1", name: "Ada Park", github_username: "adapark", role: "admin" },
  { id: "2", user_id: "u2", name: "Noor Haddad", github_username: "noorh", role: "member" },
];

function sheet(props: Partial<Parameters<typeof ShareCellSheet>[0]> = {}) {
  const calls = { onLinkOn: vi.fn(), onOpenJob: vi.fn(), onClose: vi.fn() };
  render(<ShareCellSheet asset={cell} sceneId="scn_1" onCopyLink={() => {}} {...calls} {...props} />);
  return calls;
}

beforeEach(() => {
  api.roster.mockReset().mockResolvedValue(roster);
  api.sendCell.mockReset();
});

describe("sharing a cell", () => {
  it("commits members and a named address, says who gets what and sends the exact request", async () => {
    api.sendCell.mockResolvedValue({ job_id: "job_9", share_url: "https://x.io/v/1" });
    const calls = sheet();
    const to = screen.getByRole("textbox", { name: "To" });
    await waitFor(() => expect(api.roster).toHaveBeenCalledWith("scn_1"));
    fireEvent.change(to, { target: { value: "@ad" } });
    expect(await screen.findByRole("option", { name: /Ada Park/ })).toBeTruthy();
    fireEvent.keyDown(to, { key: "Enter" });
    fireEvent.change(to, { target: { value: "noo" } });
    fireEvent.keyDown(to, { key: "," });
    fireEvent.change(to, { target: { value: "Lee <LEE@x.io>" } });
    fireEvent.keyDown(to, { key: "Enter" });
    expect(screen.getByText("Lee")).toBeTruthy();
    expect(screen.getByText(/^Ada Park and Noor Haddad get it in the app\. Lee gets it by email/)).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Note" }), { target: { value: "  have a look " } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Note" }), { key: "Enter", ctrlKey: true });
    expect(await screen.findByText("Sent to Ada Park, Noor Haddad and Lee.")).toBeTruthy();
    expect(api.sendCell).toHaveBeenCalledWith("ast_1", { to: ["@adapark", "@noorh", "Lee <lee@x.io>"], note: "have a look", scene_id: "scn_1" });
    expect(calls.onLinkOn).toHaveBeenCalledWith("https://x.io/v/1");
    fireEvent.click(screen.getByRole("button", { name: "Open the conversation" }));
    expect(calls.onOpenJob).toHaveBeenCalledWith("job_9");
    expect(calls.onClose).toHaveBeenCalled();
  });

  it("adds nothing for a bad address: Tab moves on, Enter stays; the service's refusal shows", async () => {
    api.sendCell.mockRejectedValue(new Error(JSON.stringify({ error: "Unknown recipient" })));
    const calls = sheet();
    const to = screen.getByRole("textbox", { name: "To" });
    fireEvent.change(to, { target: { value: "lee@x" } });
    expect(fireEvent.keyDown(to, { key: "Tab" })).toBe(true);
    expect(fireEvent.keyDown(to, { key: "Enter" })).toBe(false);
    expect(screen.getByRole("button", { name: "Send" })).toHaveProperty("disabled", true);
    fireEvent.change(to, { target: { value: "lee@x.io" } });
    fireEvent.keyDown(to, { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(await screen.findByText("Unknown recipient")).toBeTruthy();
    expect(calls.onLinkOn).not.toHaveBeenCalled();
  });
});
