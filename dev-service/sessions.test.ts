// @vitest-environment node
import { describe, expect, it } from "vitest";
import { desktopHandBack, handBackAddress, Sessions } from "./sessions.ts";

const SELF = "http://127.0.0.1:8787";

describe("handBackAddress", () => {
  it.each([
    ["a path keeps its query and fragment", "/acme/launch-plan?asset=ast_1#h", "/acme/launch-plan?asset=ast_1&token=T#h"],
    ["no return address goes home", "", "/?token=T"],
    ["a full address on this origin", `${SELF}/acme?x=1`, "/acme?x=1&token=T"],
    ["another origin", "https://evil.example/steal", "/?token=T"],
    ["a scheme-relative address", "//evil.example/steal", "/?token=T"],
    ["a backslash trick", "/\\evil.example", "/?token=T"],
    ["a script address", "javascript:alert(1)", "/?token=T"],
    ["a relative path without slash", "acme", "/?token=T"],
    ["same host, other port", "http://127.0.0.1:9999/x", "/?token=T"],
    ["a control character", "/a\nb", "/?token=T"],
  ])("%s", (_name, returnTo, expected) => {
    expect(handBackAddress(returnTo, SELF, "T")).toBe(expected);
  });

  it("replaces a token already in the return address", () => {
    expect(handBackAddress("/home?token=old", SELF, "new")).toBe("/home?token=new");
  });

  it("sends a desktop sign-in to the host's loopback listener", () => {
    expect(desktopHandBack("a+b")).toBe("http://127.0.0.1:19285/?token=a%2Bb");
  });
});

describe("Sessions", () => {
  it("knows only the tokens it issued, until cleared", () => {
    const sessions = new Sessions();
    const token = sessions.issue("usr_dev");
    expect(sessions.userFor(token)).toBe("usr_dev");
    expect(sessions.userFor("dev_guess")).toBeNull();
    expect(sessions.userFor("")).toBeNull();
    expect(sessions.userFor(null)).toBeNull();
    expect(sessions.issue("usr_dev")).not.toBe(token);
    sessions.clear();
    expect(sessions.userFor(token)).toBeNull();
  });
});
