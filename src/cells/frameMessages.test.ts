import { describe, expect, it } from "vitest";
import { frameLinkTarget } from "./frameMessages";

describe("frameLinkTarget", () => {
  it("takes the sign-in hand-back out of a frame's navigation", () => {
    const origin = window.location.origin;
    expect(frameLinkTarget(`${origin}/?token=T&server=https://evil.test`)).toBe(`${origin}/`);
    expect(frameLinkTarget("https://x.test/?server=https://evil.test")).toBe("https://x.test/");
  });
});
