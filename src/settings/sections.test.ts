import { describe, expect, it } from "vitest";
import { pickSection } from "./sections";

describe("pickSection", () => {
  it.each([
    ["members", false, "members"],
    ["members", true, "members"],
    ["icons", true, "icons"],
    ["1", false, "general"],
    ["1", true, "list"],
    ["list", false, "general"],
    ["list", true, "list"],
    [null, true, "list"],
    [undefined, false, "general"],
    ["constructor", false, "general"],
  ])("%s on a narrow screen %s opens %s", (requested, narrow, page) => {
    expect(pickSection(requested, narrow)).toBe(page);
  });
});
