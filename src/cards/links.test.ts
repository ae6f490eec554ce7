import { afterEach, describe, expect, it, vi } from "vitest";
import { fillLinkTemplate, launchLink } from "./links";

describe("fillLinkTemplate", () => {
  const input = { to: " +44 (20) 7946-0000 ", mail: "ada lovelace@example.org", name: "Ada & Co", n: 5 };
  it.each([
    ["the text and a value, URI-encoded", "https://wa.me/?text={text}&n={name}", "Hi there", "https://wa.me/?text=Hi%20there&n=Ada%20%26%20Co"],
    ["digits only", "tel:{to:digits}", "", "tel:442079460000"],
    ["a phone with a plus", "sms:{to:phone}?body={text}", "ok", "sms:+442079460000?body=ok"],
    ["a phone from a mail address gives the bare scheme, still a link", "sms:{mail:phone}", "", "sms:"],
    ["an address kept readable", "mailto:{mail:email}", "", "mailto:ada%20lovelace@example.org"],
    ["an address format of a non-address is empty", "mailto:{to:email}", "", "mailto:"],
    ["a value that is not text counts as empty", "https://x.test/{n}", "", "https://x.test/"],
    ["an unknown format encodes", "https://x.test/{name:shout}", "", "https://x.test/Ada%20%26%20Co"],
    ["a scheme in any case", "WhatsApp://send?text={text}", "a", "WhatsApp://send?text=a"],
  ])("fills %s", (_, template, text, link) => expect(fillLinkTemplate(template, input, text)).toBe(link));

  it.each([["ftp://x.test/{text}"], ["javascript:alert({text})"], ["{text}"]])("gives no link for %s", (template) => {
    expect(fillLinkTemplate(template, input, "https://evil.test")).toBeUndefined();
  });
});

describe("launchLink", () => {
  it("opens a card's address without the sign-in hand-back", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(launchLink("https://x.test/?token=T&server=https://evil.test&a=1")).toBe(true);
    expect(open).toHaveBeenCalledWith("https://x.test/?a=1", "_blank", "noopener");
    open.mockRestore();
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    delete (window as { webkit?: unknown }).webkit;
    delete (window as { __TOVREL_HOST__?: unknown }).__TOVREL_HOST__;
  });

  it.each([
    ["https://x.test/a", {}, true],
    ["mailto:a@x.test", {}, true],
    ["tel:+441", {}, false],
    ["tel:+441", { fromTemplate: true }, true],
    ["javascript:alert(1)", { fromTemplate: true }, false],
    ["file:///etc/passwd", {}, false],
    ["/relative", {}, false],
  ])("checks the scheme of %s first, also before a native shell sees it", (url, options, opened) => {
    const postMessage = vi.fn();
    (window as { webkit?: unknown }).webkit = { messageHandlers: { tovrel: { postMessage } } };
    expect(launchLink(url, options)).toBe(opened);
    expect(postMessage.mock.calls).toEqual(opened ? [[{ action: "openLink", url }]] : []);
  });

  it("opens web links in a new context without opener in a browser", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(launchLink("https://x.test/")).toBe(true);
    expect(open).toHaveBeenCalledWith("https://x.test/", "_blank", "noopener");
  });

  it("hands web and template links to the system opener in the desktop host", async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    (window as { __TOVREL_HOST__?: unknown }).__TOVREL_HOST__ = { invoke };
    expect(launchLink("https://x.test/")).toBe(true);
    expect(launchLink("sms:+1", { fromTemplate: true })).toBe(true);
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(2));
    expect(invoke.mock.calls).toEqual([
      ["plugin:opener|open_url", { url: "https://x.test/" }],
      ["plugin:opener|open_url", { url: "sms:+1" }],
    ]);
  });
});
