import { beforeEach, describe, expect, it } from "vitest";
import { draftKeyFor, fnv1a32 } from "./drafts";
import { setServerBase, setSessionToken } from "./server";

describe("draft keys", () => {
  beforeEach(() => localStorage.clear());

  it("hashes UTF-16 code units with 32-bit FNV-1a", () => {
    // The non-ASCII row tells code units apart from UTF-8 bytes, and its surrogate pair from code points.
    const vectors: [string, number][] = [
      ["", 0x811c9dc5],
      ["a", 0xe40c292c],
      ["foobar", 0xbf9cf968],
      ["https://tovrel.app|é😀", 0xf2511f21],
    ];
    for (const [text, hash] of vectors) expect(fnv1a32(text), text).toBe(hash);
  });

  it("scopes a draft to the server and session", () => {
    setServerBase("http://svc.test");
    expect(draftKeyFor("chat:s1:new-job")).toBe("desktop:thew79:chat:s1:new-job");
    setSessionToken("tok-1");
    expect(draftKeyFor("chat:s1:new-job")).toBe("desktop:gbg4fn:chat:s1:new-job");
    expect(draftKeyFor("")).toBeNull();
    expect(draftKeyFor(null)).toBeNull();
  });
});
