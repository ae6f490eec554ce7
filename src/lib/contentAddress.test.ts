import { afterEach, describe, expect, it } from "vitest";
import { contentHref, guardFollowedLinks, withoutHandback } from "./contentAddress";
import { navigationTarget } from "./urlState";

const origin = window.location.origin;

describe("addresses opened for content lose the sign-in hand-back", () => {
  it.each([
    ["the client's own address", "/home?token=T&server=https://evil.test&asset=a#x", `${origin}/home?asset=a#x`],
    ["an absolute address of this client", `${origin}/?server=https://evil.test&token=T`, `${origin}/`],
    ["only a token", "https://x.test/p?token=T", "https://x.test/p"],
    ["only a server", "https://x.test/p?a=1&server=https://evil.test", "https://x.test/p?a=1"],
    ["an encoded name stays a name", "https://x.test/p?%74oken=T", "https://x.test/p"],
    ["a repeated one", "https://x.test/p?token=a&token=b", "https://x.test/p"],
    ["an address without them, unchanged", "https://x.test/p?tokens=1&q=token", "https://x.test/p?tokens=1&q=token"],
    ["a relative one without them, unchanged", "/w/s?asset=a", "/w/s?asset=a"],
    ["a fragment is not a query", "https://x.test/p#token=T", "https://x.test/p#token=T"],
  ])("%s", (_name, address, expected) => expect(withoutHandback(address)).toBe(expected));

  describe("the href of a link drawn from content", () => {
    const page = window.location.href;
    afterEach(() => window.history.replaceState({}, "", page));

    it.each([
      ["a path keeps its other parameters and fragment", "/acme/launch-plan?asset=a&token=T&server=https://evil.test#x", "/acme/launch-plan?asset=a#x"],
      ["a path with only a token", "/acme/launch-plan?token=T", "/acme/launch-plan"],
      ["a path relative to the page", "./plan?server=https://evil.test", "/w/plan"],
      ["a query alone", "?token=T&find=q", "/w/s?find=q"],
      ["a name written encoded", "/p?%74oken=T", "/p"],
      ["a name with a tab in it, which the parser drops", "/p?to\tken=T", "/p"],
      ["an address of this page's origin", `${origin}/home?token=T`, `${origin}/home`],
      ["another origin", "https://x.test/p?q=1&token=T", "https://x.test/p?q=1"],
      ["a host without a scheme stays that host", "//evil.test/p?token=T", `${window.location.protocol}//evil.test/p`],
      ["blanks in front of a host", " //evil.test/p?token=T", `${window.location.protocol}//evil.test/p`],
      ["a backslash that makes a host", "/\\evil.test/p?token=T", `${window.location.protocol}//evil.test/p`],
      ["a mail address", "mailto:a@x.test?token=T&subject=hi", "mailto:a@x.test?subject=hi"],
      ["a path without them, as written", "/w/s?asset=a&tokens=1", "/w/s?asset=a&tokens=1"],
      ["a relative one without them, as written", "./plan#token=T", "./plan#token=T"],
      ["another origin without them, as written", "https://x.test/p?q=token", "https://x.test/p?q=token"],
      ["text that is no address", "http://[nope", "http://[nope"],
      ["nothing", "", ""],
    ])("%s", (_name, address, expected) => {
      window.history.replaceState({}, "", "/w/s?asset=a");
      expect(contentHref(address)).toBe(expected);
    });
  });

  it("on the search hits' road", () => {
    const here = new URL("http://x.test/w/s1?asset=a");
    expect(navigationTarget(here, { worldSlug: "w", sceneSlug: "s1", setParams: { token: "T", server: "https://evil.test", find: "q" } })).toBe(
      "/w/s1?asset=a&find=q",
    );
  });

  describe("links the browser follows", () => {
    let stop = () => {};
    afterEach(() => {
      stop();
      document.body.replaceChildren();
    });

    it("lose the hand-back as they are clicked, also inside other elements and by the middle button", () => {
      stop = guardFollowedLinks(document);
      document.body.innerHTML =
        '<p><a id="a" href="/?token=T&amp;server=https://evil.test" target="_blank"><em id="inner">note</em></a></p>' +
        '<a id="b" href="https://x.test/?server=https://evil.test&amp;k=1">b</a><a id="c" href="https://x.test/ok">c</a>';
      // The page's own default must not run in jsdom: the check is what the browser would read.
      document.addEventListener("click", (event) => event.preventDefault());
      document.getElementById("inner")!.click();
      document.getElementById("b")!.dispatchEvent(new MouseEvent("auxclick", { bubbles: true, button: 1 }));
      document.getElementById("c")!.click();
      expect(document.getElementById("a")!.getAttribute("href")).toBe(`${origin}/`);
      expect(document.getElementById("b")!.getAttribute("href")).toBe("https://x.test/?k=1");
      expect(document.getElementById("c")!.getAttribute("href")).toBe("https://x.test/ok");
    });

    it("lose it also inside an element that stops the click on its way (the card stack does)", () => {
      stop = guardFollowedLinks(document);
      document.body.innerHTML = '<div id="stack"><a id="a" href="/?token=T&amp;server=https://evil.test">a</a></div>';
      const stack = document.getElementById("stack")!;
      for (const type of ["click", "auxclick"]) stack.addEventListener(type, (event) => (event.preventDefault(), event.stopPropagation()));
      const link = document.getElementById("a")!;
      link.click();
      expect(link.getAttribute("href")).toBe(`${origin}/`);
      link.setAttribute("href", "/?server=https://evil.test");
      link.dispatchEvent(new MouseEvent("auxclick", { bubbles: true, button: 1 }));
      expect(link.getAttribute("href")).toBe(`${origin}/`);
    });
  });
});
