import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setCurrentUserId, setServerBase } from "../lib/server";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { JobContextMenu, type JobContextMenuProps } from "./JobContextMenu";

type Sent = { method: string; url: string; body: unknown };

function fakeService(answer: (sent: Sent) => Response | Promise<Response> = () => jsonResponse({ ok: true })) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const call = { method: init.method ?? "GET", url: requestUrl(input).replace("http://svc", ""), body: init.body ? (JSON.parse(init.body as string) as unknown) : null };
      sent.push(call);
      return Promise.resolve(answer(call));
    }),
  );
  return sent;
}

const openMenu = async (props: JobContextMenuProps) => {
  render(<JobContextMenu {...props} />);
  await userEvent.click(screen.getByRole("button", { name: "More" }));
};

const labels = () => screen.queryAllByRole("menuitem").map((item) => item.textContent);

beforeEach(() => {
  setServerBase("http://svc");
  setCurrentUserId("usr_me");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setCurrentUserId(null);
});

describe("JobContextMenu items", () => {
  it.each<[string, JobContextMenuProps, string[]]>([
    ["no job id: only what needs none", { jobUrl: "https://svc/j/1", onShowActivity: () => {} }, ["Scene activity", "Open in new window"]],
    ["own shared job", { jobId: "j1", authorId: "usr_me" }, ["Copy share link", "Make private (only you)", "Mark done", "Archive", "Delete"]],
    ["unknown author, private, done, archived", { jobId: "j1", layerId: "private-usr_me", isDone: true, isArchived: true }, ["Copy share link", "Move to Team", "Reopen", "Unarchive", "Delete"]],
    ["someone else's job", { jobId: "j1", authorId: "usr_other" }, ["Copy share link", "Mark done", "Archive", "Delete"]],
  ])("%s", async (_name, props, expected) => {
    await openMenu(props);
    expect(labels()).toEqual(expected);
  });

  it("marks the trigger expanded and closes on a second click, an outside press, a scroll and a resize", async () => {
    await openMenu({ jobId: "j1" });
    const trigger = screen.getByRole("button", { name: "More" });
    expect(trigger).toHaveAttribute("aria-expanded", "true");
    await userEvent.click(trigger);
    expect(screen.queryByRole("menu")).toBeNull();
    for (const dismiss of [() => fireEvent.mouseDown(document.body), () => fireEvent.scroll(document), () => fireEvent(window, new Event("resize"))]) {
      await userEvent.click(trigger);
      expect(screen.getByRole("menu")).toBeInTheDocument();
      await act(dismiss);
      expect(screen.queryByRole("menu")).toBeNull();
    }
  });

  it("opens under the trigger, its right edge kept 8 px inside the window", async () => {
    render(<JobContextMenu jobId="j1" />);
    const trigger = screen.getByRole("button", { name: "More" });
    trigger.getBoundingClientRect = () => ({ bottom: 40, right: window.innerWidth - 2, top: 20, left: 0, width: 0, height: 0, x: 0, y: 0, toJSON: () => ({}) });
    await userEvent.click(trigger);
    expect(screen.getByRole("menu")).toHaveStyle({ top: "46px", left: `${window.innerWidth - 8}px` });
  });
});

describe("JobContextMenu actions", () => {
  it("copies the share link and shows Copied! for 900 ms before closing", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const sent = fakeService(() => jsonResponse({ url: "https://svc/share/job/abc" }));
    const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
    // After the setup, which installs a clipboard of its own.
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<JobContextMenu jobId="j 1" />);
    await user.click(screen.getByRole("button", { name: "More" }));
    await user.click(screen.getByRole("menuitem", { name: "Copy share link" }));
    await screen.findByRole("menuitem", { name: "Copied!" });
    expect(sent[0]).toMatchObject({ method: "GET", url: "/api/jobs/j%201/share" });
    expect(writeText).toHaveBeenCalledWith("https://svc/share/job/abc");
    await act(() => vi.advanceTimersByTime(850));
    expect(screen.getByRole("menuitem", { name: "Copied!" })).toBeInTheDocument();
    await act(() => vi.advanceTimersByTime(60));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["Mark done", {}, { is_done: true }],
    ["Reopen", { isDone: true }, { is_done: false }],
    ["Archive", {}, { is_archived: true }],
    ["Unarchive", { isArchived: true }, { is_archived: false }],
  ])("%s sends the flipped flag, closes and reports the change", async (label, props, body) => {
    const sent = fakeService();
    const onChanged = vi.fn();
    await openMenu({ jobId: "j1", onChanged, ...props });
    await userEvent.click(screen.getByRole("menuitem", { name: label }));
    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    expect(sent).toEqual([{ method: "PATCH", url: "/api/jobs/j1", body }]);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["Make private (only you)", null, { layer: "mine" }],
    ["Move to Team", "private-usr_me", { layer: null }],
  ])("%s moves the job and reports it", async (label, layerId, body) => {
    const sent = fakeService();
    const onLayerMoved = vi.fn();
    await openMenu({ jobId: "j1", layerId, onLayerMoved });
    await userEvent.click(screen.getByRole("menuitem", { name: label }));
    await waitFor(() => expect(onLayerMoved).toHaveBeenCalled());
    expect(sent).toEqual([{ method: "POST", url: "/api/jobs/j1/layer", body }]);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("asks before deleting: Delete is focused, Cancel goes back, Escape closes both", async () => {
    const sent = fakeService();
    const onChanged = vi.fn();
    await openMenu({ jobId: "j1", onChanged });
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(screen.getByText("This permanently deletes the job and its conversation.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Delete" })).toHaveFocus();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(labels()).toContain("Delete");
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(sent).toEqual([]);
    await userEvent.click(screen.getByRole("button", { name: "More" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(sent).toEqual([{ method: "DELETE", url: "/api/jobs/j1", body: null }]);
  });

  it("a failed change logs its action, closes the menu and reports nothing", async () => {
    fakeService(() => jsonResponse({ error: "db down" }, { status: 500 }));
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const onChanged = vi.fn();
    await openMenu({ jobId: "j1", onChanged });
    await userEvent.click(screen.getByRole("menuitem", { name: "Archive" }));
    await waitFor(() => expect(log).toHaveBeenCalledWith("[JobContextMenu] archive failed:", expect.any(Error)));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(onChanged).not.toHaveBeenCalled();
    log.mockRestore();
  });

  it("clicks inside the menu never reach the card around it", async () => {
    fakeService();
    const onCard = vi.fn();
    render(
      <div onClick={onCard}>
        <JobContextMenu jobId="j1" />
      </div>,
    );
    await userEvent.click(screen.getByRole("button", { name: "More" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(onCard).not.toHaveBeenCalled();
  });
});
