import { describe, expect, it } from "vitest";
import { frameDocument, serializeFrame } from "./HtmlMessageFrame";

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
