import { render } from "@testing-library/react";
import { createElement } from "react";
import { describe, expect, it } from "vitest";
import { HtmlMessageFrame, OUTSIDE_LINK_TARGET, frameDocument, serializeFrame } from "./HtmlMessageFrame";

const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");

describe("frameDocument", () => {
  it("puts the content policy first and drops refreshes, whatever the message's own head holds", () => {
    const framed = parse(
      frameDocument(
        '<html><head><meta http-equiv=" Refresh " content="0;url=https://evil.test"><meta http-equiv="Content-Security-Policy" content="script-src *"></head><body><p>Hi</p><script>x()</script></body></html>',
      ),
    );
    const metas = [...framed.head.querySelectorAll("meta")].map((meta) => meta.getAttribute("content"));
    expect(metas[0]).toMatch(/^script-src 'none'; object-src 'none'; frame-src 'none'/);
    expect(metas).not.toContain("0;url=https://evil.test");
    expect(framed.body.querySelector("p")?.textContent).toBe("Hi");
  });

  const LINKS = `<html><head><base target="_self"></head><body>
<a id="plain" href="https://a.test/">a</a><a id="self" href="https://a.test/" target="_self">b</a>
<a id="top" href="https://a.test/" target="_top">c</a><a id="empty" href="https://a.test/" target="">d</a>
<map><area id="area" href="https://a.test/" target="_parent"></map>
<svg><a id="svg" href="https://a.test/"><text>e</text></a></svg></body></html>`;
  const targets = (framed: Document) =>
    [...framed.querySelectorAll("[id]")].map((element) => [element.id, element.getAttribute("target")]);

  it("aims every link of a read-only message at the outside target, whatever its own target or base", () => {
    const framed = parse(frameDocument(LINKS));
    expect(targets(framed)).toEqual(
      ["plain", "self", "top", "empty", "area", "svg"].map((id) => [id, OUTSIDE_LINK_TARGET]),
    );
    // The first base with a target decides for links without one of their own.
    expect(framed.querySelector("base[target]")?.getAttribute("target")).toBe(OUTSIDE_LINK_TARGET);
  });

  it("leaves an edited message's links as they are and sends unaimed ones to a window the sandbox refuses", () => {
    const framed = parse(frameDocument(LINKS, { editable: true }));
    expect(targets(framed)).toEqual([
      ["plain", null],
      ["self", "_self"],
      ["top", "_top"],
      ["empty", ""],
      ["area", "_parent"],
      ["svg", null],
    ]);
    expect(framed.querySelector("base[target]")?.getAttribute("target")).toBe("_blank");
    expect(serializeFrame(framed, LINKS)).not.toContain('target="_blank"');
  });
});

describe("serializeFrame", () => {
  it("gives the body's markup for a fragment and the whole document without our marks for a page", () => {
    const fragment = parse(frameDocument("<p>Hello <b>you</b></p>"));
    expect(serializeFrame(fragment, "<p>Hello <b>you</b></p>")).toBe("<p>Hello <b>you</b></p>");
    const page = "<html><head><title>T</title></head><body><p>x</p></body></html>";
    const whole = serializeFrame(parse(frameDocument(page)), page);
    expect(whole).toBe("<!doctype html>\n<html><head><title>T</title></head><body><p>x</p></body></html>");
  });
});

describe("HtmlMessageFrame", () => {
  // The sandbox alone keeps a message's script from running, its form from posting and its links
  // from taking over the window, whatever becomes of the policy in the frame's document.
  it.each([
    ["read-only", ["allow-popups", "allow-same-origin"], undefined],
    ["being edited", ["allow-same-origin"], () => undefined],
  ])("a message %s is sandboxed with exactly %j: no scripts, forms, top navigation or popups outside the sandbox", (_mode, tokens, onEdit) => {
    const { container } = render(createElement(HtmlMessageFrame, { html: "<p>Hi</p><script>parent.x()</script>", onEdit }));
    const sandbox = container.querySelector("iframe")?.getAttribute("sandbox");
    expect(sandbox?.split(/\s+/).filter(Boolean).sort()).toEqual(tokens);
  });
});
