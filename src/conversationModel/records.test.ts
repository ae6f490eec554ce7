import { describe, expect, it, vi } from "vitest";
import {
  buildUserContent,
  failureText,
  isImageUrl,
  isTurnLive,
  newLocalId,
  normalizeAttachment,
  type ChatMessage,
  type JobSnapshot,
  type MessagePart,
} from "./records";
import { ServiceError, serviceErrorOf } from "../lib/serviceError";
import { timezoneHeader } from "../lib/api/conversation";

describe("failureText", () => {
  it.each([
    ["a text error replaces the message", 409, '{"error":"A turn is already running"}', "A turn is already running", undefined],
    ["an object error gives message and type", 402, '{"error":{"message":"Out of credits","type":"billing"}}', "Out of credits", "billing"],
    ["an object error with an empty message keeps the default but takes the type", 400, '{"error":{"message":"","type":"bad"}}', "Request failed (400)", "bad"],
    ["an empty text error keeps the default", 500, '{"error":""}', "Request failed (500)", undefined],
    ["a body that is not JSON keeps the default", 502, "<html>bad gateway</html>", "Request failed (502)", undefined],
    ["an empty body keeps the default", 404, "", "Request failed (404)", undefined],
    ["a type that is not text is left off", 403, '{"error":{"message":"No","type":3}}', "No", undefined],
  ])("%s", async (_name, status, body, message, errorType) => {
    const error = await serviceErrorOf(new Response(body, { status }));
    expect(error).toBeInstanceOf(ServiceError);
    expect(error).toMatchObject({ name: "ServiceError", status, type: errorType ?? null });
    expect(failureText(error)).toBe(message);
  });
});

describe("buildUserContent", () => {
  const message = (parts: MessagePart[]): ChatMessage => ({ id: "m", role: "user", parts });
  it.each<[string, MessagePart[], ReturnType<typeof buildUserContent>]>([
    ["text only gives the text", [{ type: "text", text: "a" }, { type: "text", text: "b" }], "ab"],
    ["no parts gives an empty text", [], ""],
    [
      "files by type or extension, the text first",
      [
        { type: "text", text: "look" },
        { type: "file", url: "https://x/a.PNG?sig=1", name: "a" },
        { type: "file", url: "https://x/photo", mimeType: "image/jpeg" },
        { type: "file", url: "https://x/report.pdf", mimeType: "application/pdf" },
        { type: "file", url: "https://x/a.png.zip" },
      ],
      [
        { type: "text", text: "look" },
        { type: "image_url", image_url: { url: "https://x/a.PNG?sig=1" } },
        { type: "image_url", image_url: { url: "https://x/photo" } },
        { type: "input_file", file_url: "https://x/report.pdf" },
        { type: "input_file", file_url: "https://x/a.png.zip" },
      ],
    ],
    ["a file without text has no text item", [{ type: "file", url: "u.tiff" }], [{ type: "image_url", image_url: { url: "u.tiff" } }]],
  ])("%s", (_name, parts, expected) => {
    expect(buildUserContent(message(parts))).toEqual(expected);
  });

  it("isImageUrl looks at the path before the query only", () => {
    const yes = ["a.png", "A.JPG", "b.jpeg", "c.gif", "d.webp", "e.heic", "f.heif", "g.bmp", "h.tif", "i.tiff?x=.pdf"];
    const no = ["a.pdf?x=.png", "png", "a.pngx", "apng", "a.svg"];
    expect(yes.filter(isImageUrl)).toEqual(yes);
    expect(no.filter(isImageUrl)).toEqual([]);
  });
});

describe("normalizeAttachment", () => {
  it.each<[string, unknown, unknown]>([
    ["a text becomes a url", "https://f", { url: "https://f" }],
    ["an empty text is dropped", "", undefined],
    ["an object with a url passes whole", { url: "u", name: "n", extra: 1 }, { url: "u", name: "n", extra: 1 }],
    ["an empty url is dropped", { url: "" }, undefined],
    ["a url that is not text is dropped", { url: 3 }, undefined],
    ["anything else is dropped", 42, undefined],
  ])("%s", (_name, value, expected) => {
    expect(normalizeAttachment(value)).toEqual(expected);
  });
});

describe("isTurnLive", () => {
  const base: JobSnapshot = { messages: [], stateHash: "h", activeResponseId: null, resumeResponseId: null, agent_id: null, reply_mode: null, eventSeq: 0, status: "idle" };
  const tool = (status: "running" | "suspended"): ChatMessage => ({
    id: "a",
    role: "assistant",
    parts: [{ type: "tool", tool: { id: "c", name: "x", input: {}, status } }],
  });
  it.each<[string, Partial<JobSnapshot>, boolean]>([
    ["nothing running", {}, false],
    ["an active response", { activeResponseId: "resp" }, true],
    ["status running", { status: "running" }, true],
    ["a message queued next", { messages: [{ id: "u", role: "user", parts: [], queued: "next" }] }, true],
    ["a message held for later", { messages: [{ id: "u", role: "user", parts: [], queued: "later" }] }, false],
    ["a running tool", { messages: [tool("running")] }, true],
    ["only a suspended call, with a resume id", { messages: [tool("suspended")], resumeResponseId: "resp" }, false],
  ])("%s", (_name, change, live) => {
    expect(isTurnLive({ ...base, ...change })).toBe(live);
  });
});

describe("small helpers", () => {
  it("newLocalId gives nine base-36 characters from the cryptographic source", () => {
    const spy = vi.spyOn(crypto, "getRandomValues");
    const ids = Array.from({ length: 200 }, newLocalId);
    expect(spy).toHaveBeenCalled();
    spy.mockRestore();
    for (const id of ids) expect(id).toMatch(/^[0-9a-z]{9}$/);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it("timezoneHeader names the resolved zone, or nothing when the lookup fails", () => {
    expect(timezoneHeader()).toEqual({ "X-Tovrel-Timezone": Intl.DateTimeFormat().resolvedOptions().timeZone });
    const spy = vi.spyOn(Intl, "DateTimeFormat").mockImplementation(() => {
      throw new RangeError("no zone");
    });
    expect(timezoneHeader()).toEqual({});
    spy.mockRestore();
  });
});
