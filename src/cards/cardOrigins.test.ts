import { describe, expect, it } from "vitest";
import { rememberCardOrigin, takeCardOrigin } from "./cardOrigins";

const box = (left: number) => ({ left, top: 0, width: 10, height: 10 }) as DOMRect;

describe("card origins", () => {
  it("give up a call's box once, even when the settled card records its place again", () => {
    expect(takeCardOrigin("call_a")).toBeUndefined();
    rememberCardOrigin("call_a", box(1));
    rememberCardOrigin("call_a", box(2));
    expect(takeCardOrigin("call_a")?.left).toBe(2);
    rememberCardOrigin("call_a", box(3));
    expect(takeCardOrigin("call_a")).toBeUndefined();
  });
});
