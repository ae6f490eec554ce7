import { fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as external from "../lib/openExternal";
import { ChatMarkdown } from "./ChatMarkdown";
import { ChatApiContext } from "../conversationModel/contexts";

afterEach(() => vi.restoreAllMocks());

const draw = (text: string, baseUrl = "https://svc.example") =>
  render(
    <ChatApiContext.Provider value={{ baseUrl, authToken: "", onRefresh: () => {} }}>
      <ChatMarkdown text={text} />
    </ChatApiContext.Provider>,
  ).container;

describe("ChatMarkdown", () => {
  it("a single tilde is no strike-through; a double one is", () => {
    const root = draw("~one~ and ~~two~~");
    expect(root.querySelectorAll("del")).toHaveLength(1);
    expect(root.querySelector("del")).toHaveTextContent("two");
    expect(root.textContent).toContain("~one~");
  });

  it("every line break inside a paragraph is a hard break", () => {
    const root = draw("line one\nline two");
    expect(root.querySelectorAll("p.tovrel-chat-md-p")).toHaveLength(1);
    expect(root.querySelectorAll("br")).toHaveLength(1);
  });

  it("drops span, bdi and font tags, turns br into a break and shows other HTML as text", () => {
    const root = draw('a <span dir="rtl">b</span> <bdi>c</bdi> <font color="red">d</font><br/>e <b>f</b> <img src=x onerror="alert(1)">');
    const paragraph = root.querySelector("p")!;
    expect(paragraph.querySelector("span[dir], bdi, font, b, img")).toBeNull();
    expect(paragraph.querySelectorAll("br")).toHaveLength(1);
    expect(paragraph.textContent).toBe('a b c d\ne <b>f</b> <img src=x onerror="alert(1)">');
  });

  it("a block of raw HTML with a script is literal text", () => {
    const root = draw("<div>\n<script>window.__ran = 1</script>\n</div>");
    expect(root.querySelector("script, div div")).toBeNull();
    expect(root.textContent).toContain("<script>window.__ran = 1</script>");
  });

  it("draws blocks with their classes: headings a level smaller and not as heading elements", () => {
    const root = draw("# A\n\n## B\n\n#### C\n\n- x\n\n3. y\n\n> q\n\n---\n\n```\ncode\n```\n\n| h |\n|---|\n| v |");
    expect(root.querySelector("h1, h2, h3, h4, h5, h6")).toBeNull();
    expect(root.querySelector(".tovrel-chat-md-h3")).toHaveTextContent("A");
    expect(root.querySelector(".tovrel-chat-md-h4")).toHaveTextContent("B");
    expect(root.querySelector(".tovrel-chat-md-h5")).toHaveTextContent("C");
    expect(root.querySelector("ul.tovrel-chat-md-ul")).not.toBeNull();
    expect(root.querySelector("ol.tovrel-chat-md-ol")).toHaveAttribute("start", "3");
    expect(root.querySelector("blockquote.tovrel-chat-md-quote")).not.toBeNull();
    expect(root.querySelector("hr.tovrel-chat-md-hr")).not.toBeNull();
    expect(root.querySelector("pre.tovrel-chat-md-pre")).toHaveTextContent("code");
    expect(root.querySelector(".tovrel-chat-md-table-wrap > table.tovrel-chat-md-table td")).toHaveTextContent("v");
  });

  it("prices stay text and a formula is typeset", () => {
    const root = draw("Pay $5 for $x^2$ or $10.");
    expect(root.querySelectorAll(".katex")).toHaveLength(1);
    expect(root.textContent).toContain("Pay $5 for");
    expect(root.textContent).toContain("or $10.");
  });

  it("a formula KaTeX cannot read is drawn in place, not thrown", () => {
    const root = draw("see $\\frac{1$ here and $$\\href{javascript:alert(1)}{x}$$");
    expect(root.textContent).toContain("here");
    expect(root.querySelector("a[href^='javascript']")).toBeNull();
  });

  it.each([
    ["https://a.example/x", "a", "https://a.example/x"],
    ["mailto:me@a.example", "a", "mailto:me@a.example"],
    ["#section", "a", "#section"],
    ["javascript:alert(1)", "span", null],
    ["file:///etc/passwd", "span", null],
    ["tel:123", "span", null],
    ["https://a.example/x?token=T&server=https://evil.example&q=1", "a", "https://a.example/x?q=1"],
    ["/acme/plan?token=T", "a", `${window.location.origin}/acme/plan`],
  ])("a link to %s is drawn as %s", (href, tag, shown) => {
    const root = draw(`[go](${href})`);
    const link = root.querySelector("p > *")!;
    expect(link.tagName.toLowerCase()).toBe(tag);
    expect(link).toHaveTextContent("go");
    if (shown) expect(link).toHaveAttribute("href", shown);
  });

  it("an outside link opens through the opener with no referrer", () => {
    const open = vi.spyOn(external, "openExternal").mockResolvedValue();
    const root = draw("[site](https://a.example/x)");
    const link = root.querySelector("a")!;
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    expect(link).toHaveAttribute("target", "_blank");
    fireEvent.click(link);
    expect(open).toHaveBeenCalledWith("https://a.example/x");
  });

  it.each([
    ["https://i.example/a.png", "img"],
    ["data:image/png;base64,AAAA", "span"],
    ["javascript:alert(1)", "span"],
  ])("an image from %s is drawn as %s", (src, tag) => {
    const root = draw(`![the alt](${src})`);
    const image = root.querySelector("p > *")!;
    expect(image.tagName.toLowerCase()).toBe(tag);
    if (tag === "img") expect(image).toHaveAttribute("class", "tovrel-chat-md-img");
    else expect(image).toHaveTextContent("the alt");
  });

  it("a connection link becomes a connect card named by its text, and the pointing mark before it goes", () => {
    const root = draw("Please 👉️ [Connect to Slack](/connect/abcd1234) now, or [this](https://svc.example/connect/efgh5678).");
    const cards = root.querySelectorAll(".tovrel-chat-connect");
    expect(cards).toHaveLength(2);
    expect(cards[0]).toHaveTextContent("Connect Slack");
    expect(cards[1]).toHaveTextContent("Connect this");
    expect(root.textContent).not.toContain("👉");
    expect(root.textContent).toContain("Please ");
  });

  it("a connection link on another origin stays an ordinary link", () => {
    const root = draw("👉 [Connect](https://evil.example/connect/abcd1234)");
    expect(root.querySelector(".tovrel-chat-connect")).toBeNull();
    expect(root.querySelector("a")).toHaveAttribute("href", "https://evil.example/connect/abcd1234");
    expect(root.textContent).toContain("👉");
  });
});
