import { describe, expect, it } from "vitest";
import { chatPageUrl } from "../lib/peerPages";
import { acceptPageMessage, followUpMessage, nextFrameRecord, pendingHandOver, selectionKey, withoutToken, type FrameInputs, type FrameRecord } from "./chatFrame";
import type { PendingJob } from "../lib/jobStatus";

const base = "http://127.0.0.1:19285";

describe("chatPageUrl", () => {
  it.each([
    ["job with token", "v2-job", "job 1/a", "dark", { token: "tok", programMode: null }, `${base}/v2-job/job%201%2Fa?apiKey=tok&embed=1&theme=dark&reading=1`],
    ["no token", "v2-chat", "scn_ops", "light", { token: null, programMode: null }, `${base}/v2-chat/scn_ops?embed=1&theme=light&reading=1`],
    ["program mode last", "v2-job", "j", "light", { token: "t", programMode: "x y" }, `${base}/v2-job/j?apiKey=t&embed=1&theme=light&reading=1&program_mode=x+y`],
    ["empty program mode kept", "v2-job", "j", "light", { token: null, programMode: "" }, `${base}/v2-job/j?embed=1&theme=light&reading=1&program_mode=`],
  ] as const)("%s", (_name, kind, id, theme, context, expected) => {
    expect(chatPageUrl(kind, id, theme, { base, ...context })).toBe(expected);
  });

  it("drops only the token for a page opened outside", () => {
    expect(withoutToken(`${base}/v2-job/j?apiKey=secret&embed=1&theme=dark`)).toBe(`${base}/v2-job/j?embed=1&theme=dark`);
  });
});

describe("nextFrameRecord", () => {
  const pending: PendingJob = { message: "hi", file_urls: [] };
  const otherPending: PendingJob = { message: "", file_urls: [] };
  const inputs = (over: Partial<FrameInputs>): FrameInputs => ({
    open: true,
    jobId: null,
    pendingNewJob: null,
    sceneId: "scn",
    makeSrc: (kind, id) => `${kind}/${id}`,
    ...over,
  });
  const chat: FrameRecord = { src: "v2-chat/scn", seq: 3, jobId: null, pending };

  it.each<[string, FrameRecord | null, Partial<FrameInputs>, FrameRecord | null | "same"]>([
    ["closed removes the frame", chat, { open: false, pendingNewJob: pending }, null],
    ["first job page", null, { jobId: "j1" }, { src: "v2-job/j1", seq: 1, jobId: "j1", pending: null }],
    ["pending opens the scene's chat page", null, { pendingNewJob: pending }, { src: "v2-chat/scn", seq: 1, jobId: null, pending }],
    ["same pending keeps the page", chat, { pendingNewJob: pending }, "same"],
    ["pending cleared keeps the page", chat, {}, "same"],
    ["another pending makes a new page", chat, { pendingNewJob: otherPending }, { src: "v2-chat/scn", seq: 4, jobId: null, pending: otherPending }],
    ["job created on this page keeps it", { ...chat, jobId: "j9" }, { jobId: "j9" }, "same"],
    ["picking another job makes a new page", { ...chat, jobId: "j9" }, { jobId: "j2" }, { src: "v2-job/j2", seq: 4, jobId: "j2", pending: null }],
    ["open without target and no record", null, {}, null],
  ])("%s", (_name, current, over, expected) => {
    const next = nextFrameRecord(current, inputs(over));
    if (expected === "same") expect(next).toBe(current);
    else expect(next).toEqual(expected);
  });
});

describe("acceptPageMessage", () => {
  const frame = {} as Window;
  const other = {} as Window;
  const origin = "http://127.0.0.1:19285";
  it.each<[string, { source: unknown; origin: string; data: unknown }, Window | null, unknown]>([
    ["ready from the frame", { source: frame, origin, data: { type: "tovrel:ready" } }, frame, { type: "tovrel:ready" }],
    ["another frame", { source: other, origin, data: { type: "tovrel:ready" } }, frame, null],
    ["wrong origin", { source: frame, origin: "http://localhost:19285", data: { type: "tovrel:ready" } }, frame, null],
    ["no frame (sheet closed)", { source: other, origin, data: { type: "tovrel:ready" } }, null, null],
    ["null source with no frame", { source: null, origin, data: { type: "tovrel:ready" } }, null, null],
    ["text data", { source: frame, origin, data: "tovrel:ready" }, frame, null],
    ["array data", { source: frame, origin, data: ["tovrel:ready"] }, frame, null],
    ["unknown type", { source: frame, origin, data: { type: "tovrel:send" } }, frame, null],
    ["jobCreated with id", { source: frame, origin, data: { type: "tovrel:jobCreated", jobId: "j1" } }, frame, { type: "tovrel:jobCreated", jobId: "j1" }],
    ["jobCreated without text id", { source: frame, origin, data: { type: "tovrel:jobCreated", jobId: 7 } }, frame, null],
    ["streaming true", { source: frame, origin, data: { type: "tovrel:streaming", streaming: true } }, frame, { type: "tovrel:streaming", streaming: true }],
    ["streaming as text is not streaming", { source: frame, origin, data: { type: "tovrel:streaming", streaming: "true" } }, frame, { type: "tovrel:streaming", streaming: false }],
  ])("%s", (_name, event, frameWindow, expected) => {
    expect(acceptPageMessage(event, frameWindow, origin)).toEqual(expected);
  });
});

describe("pendingHandOver", () => {
  const full: PendingJob = {
    message: "  Look at this ",
    file_urls: ["f1"],
    agent_id: "ag",
    is_private: true,
    assets: ["c1"],
    anchors: [{ asset_id: "c1", anchor: "A" }],
    from_search: true,
  };
  it.each<[string, PendingJob | null, { readySeen: boolean; pendingSent: boolean }, unknown]>([
    ["nothing before ready", full, { readySeen: false, pendingSent: false }, null],
    ["nothing twice", full, { readySeen: true, pendingSent: true }, null],
    ["no pending job", null, { readySeen: true, pendingSent: false }, null],
    ["empty message and no files", { message: "  ", file_urls: [] }, { readySeen: true, pendingSent: false }, null],
    ["files only", { message: "", file_urls: ["f"] }, { readySeen: true, pendingSent: false }, { type: "tovrel:send", text: "", files: ["f"] }],
    [
      "every field as written",
      full,
      { readySeen: true, pendingSent: false },
      { type: "tovrel:send", text: "  Look at this ", files: ["f1"], agent_id: "ag", private: true, selected_asset_ids: ["c1"], anchors: [{ asset_id: "c1", anchor: "A" }], from_search: true },
    ],
    ["empty lists left out", { message: "x", file_urls: [], assets: [], anchors: [] }, { readySeen: true, pendingSent: false }, { type: "tovrel:send", text: "x", files: [] }],
  ])("%s", (_name, pending, state, expected) => {
    expect(pendingHandOver(pending, state)).toEqual(expected);
  });

  it("hands over once when the load and ready both arrive", () => {
    const state = { readySeen: false, pendingSent: false };
    const posted: unknown[] = [];
    const attempt = () => {
      const message = pendingHandOver(full, state);
      if (message) {
        posted.push(message);
        state.pendingSent = true;
      }
    };
    attempt(); // load before ready
    state.readySeen = true;
    attempt(); // ready
    attempt(); // a late load
    expect(posted).toHaveLength(1);
  });
});

describe("follow-ups and selection", () => {
  it("carries now, agent and the shown anchors only when they apply", () => {
    expect(followUpMessage({ message: "go", file_urls: [] }, [])).toEqual({ type: "tovrel:send", text: "go", files: [] });
    expect(followUpMessage({ message: "go", file_urls: ["u"], agent_id: "a", now: true }, [{ asset_id: "c", anchor: "B" }])).toEqual({
      type: "tovrel:send",
      text: "go",
      files: ["u"],
      agent_id: "a",
      now: true,
      anchors: [{ asset_id: "c", anchor: "B" }],
    });
  });
  it("keys a selection by cell and anchor", () => {
    expect(selectionKey([{ asset_id: "c1" }, { asset_id: "c2", anchor: "A" }])).toBe("c1:|c2:A");
  });
});
