import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SceneComposerProps } from "../composer/Composer";
import { setServerBase, setSessionToken } from "../lib/server";
import { jobsApi } from "../lib/api";
import { JobSheet, STILL_LOADING, type JobSheetProps } from "./JobSheet";

// The real composer talks to the service; here only what the sheet hands it matters.
let composer: SceneComposerProps;
vi.mock("../composer/Composer", () => ({
  SceneComposer: (props: SceneComposerProps) => {
    composer = props;
    return null;
  },
}));

const SERVICE = "http://127.0.0.1:19285";
const noop = () => {};
const base: JobSheetProps = {
  jobId: null,
  job: null,
  sceneJobs: [],
  sceneName: "Ops",
  allJobsCount: 0,
  pendingNewJob: null,
  sceneId: "scn_ops",
  orgId: "org",
  focusSelection: [],
  title: "",
  hiddenBehindHistory: false,
  onShowHistory: noop,
  onClose: noop,
  onNewJob: noop,
  onSent: noop,
  onJobCreated: noop,
  onOpenJob: noop,
  onShowAllJobs: noop,
  onLayerMoved: noop,
  onJobChanged: noop,
};

function frame(): HTMLIFrameElement {
  return document.querySelector("iframe.job-sheet-frame") as HTMLIFrameElement;
}

function spyPosts(): Array<[unknown, string]> {
  const posts: Array<[unknown, string]> = [];
  vi.spyOn(frame().contentWindow!, "postMessage").mockImplementation(((message: unknown, origin: string) => {
    posts.push([message, origin]);
  }) as Window["postMessage"]);
  return posts;
}

function fromPage(data: unknown, source: unknown = frame().contentWindow, origin = SERVICE) {
  act(() => {
    window.dispatchEvent(new MessageEvent("message", { data, origin, source: source as Window }));
  });
}

const sends = (posts: Array<[unknown, string]>) => posts.filter(([m]) => (m as { type: string }).type === "tovrel:send");

beforeEach(() => {
  setServerBase(SERVICE);
  setSessionToken("tok-1");
});
afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("JobSheet", () => {
  it("opens the scene's chat page with the token kept from referrers", () => {
    render(<JobSheet {...base} pendingNewJob={{ message: "Hi", file_urls: [] }} />);
    expect(frame().getAttribute("src")).toBe(`${SERVICE}/v2-chat/scn_ops?apiKey=tok-1&embed=1&theme=light&reading=1`);
    expect(frame().getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(frame()).toHaveAttribute("title", "New chat");
    // Private runs and schedules belong to the scene's composer.
    expect(composer).toMatchObject({ enableSchedule: false, enablePrivate: false, placeholder: "New job…", draftScope: "job-pending:scn_ops" });
  });

  it("hands the pending message over once, only after the page said ready", () => {
    render(<JobSheet {...base} pendingNewJob={{ message: "Summarise", file_urls: ["u1"], is_private: true }} />);
    const posts = spyPosts();
    fireEvent.load(frame());
    expect(posts).toEqual([]);
    fromPage({ type: "tovrel:ready" });
    fireEvent.load(frame());
    fromPage({ type: "tovrel:ready" });
    expect(sends(posts)).toEqual([[{ type: "tovrel:send", text: "Summarise", files: ["u1"], private: true }, SERVICE]]);
  });

  it.each([
    ["another window", () => window, SERVICE],
    ["the service's origin from another window", () => window.parent, SERVICE],
    ["the job frame from a different origin", () => frame().contentWindow, "http://localhost:5173"],
  ])("ignores ready and jobCreated from %s", (_name, source, origin) => {
    const onJobCreated = vi.fn();
    render(<JobSheet {...base} pendingNewJob={{ message: "Hi", file_urls: [] }} onJobCreated={onJobCreated} />);
    const posts = spyPosts();
    fromPage({ type: "tovrel:ready" }, source(), origin);
    fromPage({ type: "tovrel:jobCreated", jobId: "job_x" }, source(), origin);
    expect(posts).toEqual([]);
    expect(onJobCreated).not.toHaveBeenCalled();
  });

  it("keeps the page that made the job and takes jobCreated once", () => {
    const onJobCreated = vi.fn();
    const pending = { message: "Hi", file_urls: [] };
    const { rerender } = render(<JobSheet {...base} pendingNewJob={pending} onJobCreated={onJobCreated} />);
    const first = frame();
    fromPage({ type: "tovrel:jobCreated", jobId: "job_new" });
    fromPage({ type: "tovrel:jobCreated", jobId: "job_other" });
    expect(onJobCreated.mock.calls).toEqual([["job_new"]]);
    rerender(<JobSheet {...base} jobId="job_new" pendingNewJob={null} onJobCreated={onJobCreated} />);
    expect(frame()).toBe(first);
    expect(composer.draftScope).toBe("job:job_new");
    expect(composer.preserveDraftOnKeyChange).toBe(true);
  });

  it("ignores jobCreated on a page opened for an existing job", () => {
    const onJobCreated = vi.fn();
    render(<JobSheet {...base} jobId="job_1" onJobCreated={onJobCreated} />);
    fromPage({ type: "tovrel:jobCreated", jobId: "job_2" });
    expect(onJobCreated).not.toHaveBeenCalled();
  });

  it("puts a new frame element in for another job, so the old page's late messages count for nothing", () => {
    const { rerender } = render(<JobSheet {...base} jobId="job_1" />);
    const first = frame();
    const oldWindow = first.contentWindow;
    rerender(<JobSheet {...base} jobId="job_2" />);
    expect(frame()).not.toBe(first);
    expect(frame().getAttribute("src")).toContain("/v2-job/job_2?");
    const posts = spyPosts();
    fromPage({ type: "tovrel:ready" }, oldWindow);
    act(() => expect(() => composer.onSend({ message: "late?", file_urls: [] })).toThrow(STILL_LOADING));
    expect(posts).toEqual([]);
  });

  it("refuses a follow-up before ready, keeping it for the composer, and sends it after", () => {
    const onSent = vi.fn();
    render(<JobSheet {...base} jobId="job_1" title="Queue" focusSelection={[{ asset_id: "c1", anchor: "A" }]} onSent={onSent} />);
    const posts = spyPosts();
    act(() => expect(() => composer.onSend({ message: "more", file_urls: [] })).toThrow(STILL_LOADING));
    composer.onStop?.();
    composer.onSendNow?.();
    expect(screen.getByRole("status")).toHaveTextContent(STILL_LOADING);
    expect(posts).toEqual([]);
    expect(onSent).not.toHaveBeenCalled();

    fromPage({ type: "tovrel:ready" });
    act(() => void composer.onSend({ message: "more", file_urls: [], now: true }));
    expect(sends(posts)).toEqual([[{ type: "tovrel:send", text: "more", files: [], now: true, anchors: [{ asset_id: "c1", anchor: "A" }] }, SERVICE]]);
    expect(onSent).toHaveBeenCalledOnce();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it.each([
    ["running job while streaming", { status: "running" }, true, "run"],
    ["needs keeps its dot while streaming", { status: "running", blocked_on: "approval" }, true, "needs"],
    ["streaming as text is not streaming", { status: "completed" }, "true", "done"],
  ])("shows the %s", (_name, fields, streaming, dot) => {
    const job = { id: "job_1", title: "Queue", created_at: "", ...fields } as unknown as JobSheetProps["job"];
    render(<JobSheet {...base} jobId="job_1" job={job} title="Queue" />);
    fromPage({ type: "tovrel:streaming", streaming });
    expect(document.querySelector("[data-status]")?.getAttribute("data-status")).toBe(dot);
  });

  it.each([
    ["kept when the service takes it", () => Promise.resolve({}), "Sharper title", 1, 0],
    ["dropped with a console line when it fails", () => Promise.reject(new Error("offline")), "Queue", 0, 1],
  ])("a rename from the switcher is %s", async (_name, answer, finalTitle, changed, logged) => {
    const patch = vi.spyOn(jobsApi, "patch").mockImplementation(answer);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const onJobChanged = vi.fn();
    render(<JobSheet {...base} jobId="job_1" title="Queue" sceneJobs={[]} onJobChanged={onJobChanged} />);
    const title = screen.getByRole("button", { name: /Queue/ });
    expect(title).toHaveAttribute("aria-haspopup", "menu");
    fireEvent.click(title);
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    const field = screen.getByRole("textbox", { name: "Job name" });
    fireEvent.change(field, { target: { value: "Sharper title" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(patch).toHaveBeenCalledWith("job_1", { title: "Sharper title" });
    expect(document.querySelector(".job-sheet-title-text")).toHaveTextContent("Sharper title");
    await act(async () => {
      await Promise.resolve();
      await Promise.resolve();
    });
    expect(document.querySelector(".job-sheet-title-text")).toHaveTextContent(finalTitle);
    expect(onJobChanged).toHaveBeenCalledTimes(changed);
    expect(errors.mock.calls.filter(([line]) => line === "[JobFrame] rename failed:")).toHaveLength(logged);
  });

  it("closes the switcher when another job is shown", () => {
    const { rerender } = render(<JobSheet {...base} jobId="job_1" title="Queue" />);
    fireEvent.click(screen.getByRole("button", { name: /Queue/ }));
    expect(screen.getByRole("menu", { name: "Jobs" })).toBeInTheDocument();
    rerender(<JobSheet {...base} jobId="job_2" title="Other" />);
    expect(screen.queryByRole("menu", { name: "Jobs" })).toBeNull();
  });
});
