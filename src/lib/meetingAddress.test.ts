import { afterEach, describe, expect, it } from "vitest";
import { deviceLabel, meetingSocketAddress } from "./meetingAddress";
import { clearSessionToken, setServerBase, setSessionToken } from "./server";

describe("deviceLabel", () => {
  it.each([
    [
      "Edge on Windows (the desktop window)",
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0",
      "Edge on Windows",
    ],
    ["Chrome on Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36", "Chrome on Windows"],
    ["Firefox on Linux", "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "Firefox on Linux"],
    [
      "Safari on Mac",
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 Safari/605.1.15",
      "Safari on Mac",
    ],
    [
      "Safari on iPhone, though its text names Mac OS X",
      "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 Mobile/15E148 Safari/604.1",
      "Safari on iPhone",
    ],
    [
      "Safari on iPad",
      "Mozilla/5.0 (iPad; CPU OS 17_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.7 Mobile/15E148 Safari/604.1",
      "Safari on iPad",
    ],
    [
      "Chrome on Android, though its text names Linux",
      "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36",
      "Chrome on Android",
    ],
    [
      "the Linux desktop window (WebKitGTK)",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15",
      "Safari on Linux",
    ],
    ["an unknown browser and system", "curl/8.5.0", "A browser"],
    ["a known system only", "SomeBot/1.0 (Windows NT 10.0)", "A browser on Windows"],
  ])("%s", (_name, userAgent, label) => {
    expect(deviceLabel(userAgent)).toBe(label);
  });
});

describe("meetingSocketAddress", () => {
  afterEach(() => {
    localStorage.clear();
    clearSessionToken();
  });

  it.each([
    ["https becomes wss", "https://acme.example", "wss://acme.example"],
    ["http becomes ws", "http://127.0.0.1:8787", "ws://127.0.0.1:8787"],
  ])("%s", (_name, server, socketBase) => {
    setServerBase(server);
    setSessionToken("tok/en+1");
    const address = new URL(meetingSocketAddress("ast/a b", "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Firefox/133.0"));
    expect(`${address.protocol}//${address.host}`).toBe(socketBase);
    expect(address.pathname).toBe("/api/meetings/ast%2Fa%20b/source");
    expect(Object.fromEntries(address.searchParams)).toEqual({ kind: "mic", device: "Firefox on Linux", token: "tok/en+1" });
  });

  it("sends an empty token when signed out", () => {
    setServerBase("https://acme.example");
    expect(new URL(meetingSocketAddress("m1", "x")).searchParams.get("token")).toBe("");
  });
});
