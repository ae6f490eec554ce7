import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderHook } from "@testing-library/react";
import { setCurrentUserId } from "../lib/server";
import { readQueryParam } from "../lib/urlState";
import { rememberOpenJob, rememberedJobFor, useLastOpenJob, type RememberableJob } from "./lastOpenJob";

const stored = () => JSON.parse(localStorage.getItem("tovrel.sceneJobs") ?? "{}") as Record<string, string | null>;
const running: RememberableJob = { id: "job_run", user_id: "usr_me", origin: "web", status: "running" };

beforeEach(() => {
  localStorage.clear();
  history.replaceState(null, "", "/w/s");
  setCurrentUserId("usr_me");
});
afterEach(() => setCurrentUserId(null));

describe("rememberOpenJob", () => {
  it("moves a changed scene to the newest place and leaves an unchanged one where it is", () => {
    rememberOpenJob("s1", "j1");
    rememberOpenJob("s2", "j2");
    rememberOpenJob("s1", "j1");
    expect(Object.keys(stored())).toEqual(["s1", "s2"]);
    rememberOpenJob("s1", null);
    expect(stored()).toEqual({ s2: "j2", s1: null });
    expect(Object.keys(stored())).toEqual(["s2", "s1"]);
  });

  it("keeps at most 200 scenes, dropping the oldest", () => {
    for (let i = 0; i < 201; i++) rememberOpenJob(`s${i}`, `j${i}`);
    const keys = Object.keys(stored());
    expect(keys).toHaveLength(200);
    expect(keys[0]).toBe("s1");
  });

  it("reads unreadable storage as empty", () => {
    localStorage.setItem("tovrel.sceneJobs", "[1]");
    rememberOpenJob("s", "j");
    expect(stored()).toEqual({ s: "j" });
  });
});

describe("rememberedJobFor", () => {
  const cases: [string, RememberableJob[] | null, string | null | undefined][] = [
    ["undecided while the jobs have not come", null, undefined],
    ["the user's running job", [{ ...running, id: "other", user_id: "usr_you" }, running], "job_run"],
    ["a job that waits for the user", [{ id: "w", user_id: "usr_me", origin: "web", run_status: "awaiting_approval" }], "w"],
    ["not a scheduled run", [{ ...running, origin: "schedule" }, { ...running, schedule: { cron: "x" } }], null],
    ["not a finished job", [{ ...running, status: "completed" }], null],
  ];
  it.each(cases)("%s", (_name, jobs, expected) => {
    expect(rememberedJobFor("s", jobs)).toBe(expected);
  });

  it("a scene whose job was closed restores nothing even with a running job", () => {
    rememberOpenJob("s", null);
    expect(rememberedJobFor("s", [running])).toBeNull();
  });
});

type HookProps = Parameters<typeof useLastOpenJob>[0];

describe("useLastOpenJob", () => {
  it("restores once by replacing the address, then remembers each change of the open job", () => {
    const length = history.length;
    const jobExists = vi.fn(() => Promise.resolve(true));
    const initialProps: HookProps = { sceneId: "s", openJobId: null, dockEmpty: true, jobs: null, jobExists };
    const { rerender } = renderHook((props: HookProps) => useLastOpenJob(props), { initialProps });
    expect(readQueryParam("job")).toBeNull();
    // A job the service's own list of the scene names needs no asking.
    rerender({ ...initialProps, jobs: [running], jobsFromService: true });
    expect(readQueryParam("job")).toBe("job_run");
    expect(jobExists).not.toHaveBeenCalled();
    expect(history.length).toBe(length);
    expect(stored()).toEqual({});

    rerender({ ...initialProps, openJobId: "job_run", dockEmpty: false, jobs: [running], jobsFromService: true });
    rerender({ ...initialProps, jobs: [running], jobsFromService: true });
    expect(stored()).toEqual({ s: null });
  });

  it("a job only a stored copy of the scene lists is asked about first", async () => {
    const jobExists = vi.fn(() => Promise.resolve(false));
    renderHook((props: HookProps) => useLastOpenJob(props), { initialProps: { sceneId: "s", openJobId: null, dockEmpty: true, jobs: [running], jobExists } });
    expect(readQueryParam("job")).toBeNull();
    expect(jobExists).toHaveBeenCalledWith("job_run");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(readQueryParam("job")).toBeNull();
    expect(stored()).toEqual({});
  });

  // What the service says of the remembered job decides whether it opens and whether it is kept.
  const answers: [string, () => Promise<boolean>, string | null, Record<string, string | null>][] = [
    ["a job the service has opens", () => Promise.resolve(true), "job_old", { s: "job_old" }],
    ["a job the service does not know is forgotten and nothing opens", () => Promise.resolve(false), null, { s: null }],
    ["any other failure opens it as before", () => Promise.reject(new Error("500 Internal Server Error")), "job_old", { s: "job_old" }],
  ];
  it.each(answers)("%s", async (_name, answer, opened, kept) => {
    rememberOpenJob("s", "job_old");
    let settled = false;
    const jobExists = vi.fn(() => answer().finally(() => (settled = true)));
    renderHook((props: HookProps) => useLastOpenJob(props), { initialProps: { sceneId: "s", openJobId: null, dockEmpty: true, jobs: undefined, jobExists } });
    expect(readQueryParam("job")).toBeNull();
    await vi.waitFor(() => expect(settled).toBe(true));
    await Promise.resolve();
    expect(jobExists).toHaveBeenCalledWith("job_old");
    expect(readQueryParam("job")).toBe(opened);
    expect(stored()).toEqual(kept);
  });

  it.each([true, false])("an answer (exists: %s) that comes after the person opened another job changes nothing", async (exists) => {
    rememberOpenJob("s", "job_old");
    const answers: ((exists: boolean) => void)[] = [];
    const jobExists = () => new Promise<boolean>((resolve) => answers.push(resolve));
    const initialProps: HookProps = { sceneId: "s", openJobId: null, dockEmpty: true, jobs: undefined, jobExists };
    const { rerender } = renderHook((props: HookProps) => useLastOpenJob(props), { initialProps });
    rerender({ ...initialProps, openJobId: "job_new", dockEmpty: false });
    answers[0](exists);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(readQueryParam("job")).toBeNull();
    expect(stored()).toEqual({ s: "job_new" });
  });

  it("decides on nothing when the right column is already showing something", () => {
    const initialProps: HookProps = { sceneId: "s", openJobId: null, dockEmpty: false, jobs: [running] };
    const { rerender } = renderHook((props: HookProps) => useLastOpenJob(props), { initialProps });
    rerender({ sceneId: "s", openJobId: null, dockEmpty: true, jobs: [running] });
    expect(readQueryParam("job")).toBeNull();
  });
});
