import { afterEach, describe, expect, it, vi } from "vitest";
import {
  appendTranscript,
  clockText,
  formatAttachmentSize,
  progressText,
  readStored,
  restoreAfterFailure,
  sendRefusal,
  writeStored,
  type StagedAttachment,
} from "./composerState";

const row = (id: string, extra: Partial<StagedAttachment> = {}): StagedAttachment => ({ id, name: id, size: 1, uploading: false, ...extra });
const folder = (stage: "reading" | "zipping" | "uploading" | "unpacking", progress?: number) =>
  row("f", { uploading: true, progress, folder: { source: { name: "f", read: () => Promise.reject(new Error("unused")) }, stage } });

describe("formatAttachmentSize", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 ** 2 - 1, "1024.0 KB"],
    [1024 ** 2, "1.0 MB"],
    [5.25 * 1024 ** 2, "5.3 MB"],
    [1024 ** 3, "1.0 GB"],
    [3.5 * 1024 ** 3, "3.5 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatAttachmentSize(bytes)).toBe(text);
  });
});

describe("progressText", () => {
  it.each([
    ["a file before its first report", row("a", { uploading: true }), "…"],
    ["a file under way", row("a", { uploading: true, progress: 0.426 }), "43%"],
    ["a finished file", row("a", { url: "u" }), null],
    ["a folder being read", folder("reading"), "Reading…"],
    ["a folder zipping", folder("zipping", 0.5), "Zipping 50%"],
    ["a folder uploading without a fraction", folder("uploading"), "Uploading"],
    ["a folder unpacking", folder("unpacking", 1), "Unpacking…"],
  ])("%s", (_label, value, expected) => {
    expect(progressText(value)).toBe(expected);
  });
});

describe("sendRefusal", () => {
  const ok = { text: "hi", sending: false, rows: [] };
  it.each([
    ["blank text", { ...ok, text: "  \n" }, "empty"],
    ["a send under way", { ...ok, sending: true }, "sending"],
    ["disabled", { ...ok, disabled: true }, "disabled"],
    ["the agent working", { ...ok, isStreaming: true }, "streaming"],
    ["the agent working in duplex", { ...ok, isStreaming: true, duplex: true }, null],
    ["a row still uploading", { ...ok, rows: [row("a", { uploading: true })] }, "uploading"],
    ["a failed row does not hold the send", { ...ok, rows: [row("a", { error: "Upload failed" })] }, null],
  ])("%s", (_label, gate, expected) => {
    expect(sendRefusal(gate)).toBe(expected);
  });
});

describe("restoreAfterFailure", () => {
  const kept = { text: "first", rows: [row("k")], schedule: { cron: "0 9 * * *" } };
  it.each([
    ["nothing new: all comes back", { text: "", rows: [], schedule: null }, { text: "first", rows: ["k"], schedule: "0 9 * * *" }],
    [
      "new text goes after a line break, new rows after kept ones, a new schedule wins",
      { text: "second", rows: [row("n")], schedule: { cron: "0 7 * * *" } },
      { text: "first\nsecond", rows: ["k", "n"], schedule: "0 7 * * *" },
    ],
  ])("%s", (_label, meanwhile, expected) => {
    const back = restoreAfterFailure(kept, meanwhile);
    expect({ text: back.text, rows: back.rows.map((r) => r.id), schedule: back.schedule?.cron }).toEqual(expected);
  });

  it("with nothing kept, what came meanwhile stays alone", () => {
    expect(restoreAfterFailure({ text: "", rows: [], schedule: null }, { text: "typed", rows: [], schedule: null }).text).toBe("typed");
  });
});

describe("small texts", () => {
  it.each([
    ["", "hello", "hello"],
    ["note  \n", "hello", "note hello"],
    ["   ", "hello", "hello"],
  ])("%j and %j", (text, transcript, expected) => {
    expect(appendTranscript(text, transcript)).toBe(expected);
  });

  it.each([
    [0, "0:00"],
    [9.9, "0:09"],
    [61, "1:01"],
    [600, "10:00"],
  ])("%d seconds read %s", (seconds, text) => {
    expect(clockText(seconds)).toBe(text);
  });
});

describe("storage", () => {
  afterEach(() => vi.restoreAllMocks());
  it("keeps working when storage throws, reading nothing", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => writeStored("k", "v")).not.toThrow();
    expect(readStored("k")).toBeNull();
  });
});
