import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { highlightCode, highlightJson, renderMarkdownInline } from "./markdown";
import { MarkdownView, SimpleMarkdownView } from "./MarkdownView";
import { HOSTILE_INPUTS, unsafeParts } from "./hostileMarkdown";
import { NoteTile } from "./NoteTile";

function parsed(html: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder;
}

// The highlighters make no links at all; the others must still make safe ones.
const ENTRY_POINTS: [string, (input: string) => Element, boolean][] = [
  ["renderMarkdownInline", (input) => parsed(renderMarkdownInline(input)), true],
  ["highlightCode", (input) => parsed(highlightCode(input, "html")), false],
  ["highlightJson", (input) => parsed(highlightJson(input)), false],
  ["MarkdownView", (input) => render(<MarkdownView content={input} />).container, true],
  ["SimpleMarkdownView", (input) => render(<SimpleMarkdownView content={input} />).container, true],
  ["NoteTile", (input) => render(<NoteTile content={`${input}\n${input}\n## ${input}`} name={input} size="large" />).container, true],
];

describe("hostile input through every entry point", () => {
  it.each(ENTRY_POINTS)("%s leaves no handler, foreign tag or unsafe address", (_name, renderInput, makesLinks) => {
    for (const input of HOSTILE_INPUTS) expect(unsafeParts(renderInput(input)), input).toEqual([]);
    // Safe addresses still become links and images, so the check above has something to judge.
    const made = renderInput("[ok](https://a.test) ![i](/a.png)").querySelectorAll("a, img").length;
    if (makesLinks) expect(made).toBeGreaterThanOrEqual(2);
    else expect(made).toBe(0);
  });

  it("the checker itself catches what it looks for", () => {
    expect(unsafeParts(parsed('<a href="JavaScript:x" onclick="y">a</a><script></script>'))).toEqual([
      "href=JavaScript:x",
      "attribute onclick on A",
      "element SCRIPT",
    ]);
  });
});

describe("MarkdownView", () => {
  it("draws task items, nested depth, code, tables and figures", () => {
    const { container } = render(
      <MarkdownView
        content={["- [x] done", "  - [ ] todo", "```TS", "let a = 1", "```", "| a | b |", "|:-|-:|", "| 1 | 2 |", "![cat](/cat.png)", "javascript:x.png"].join("\n")}
      />,
    );
    const [done, todo] = container.querySelectorAll("li");
    expect(done).toHaveClass("markdown-task", "is-checked");
    expect(todo).not.toHaveClass("is-checked");
    expect(todo.style.marginLeft).toBe("16px");
    expect(todo.querySelector(".markdown-task-box")).toHaveAttribute("aria-hidden", "true");
    const code = container.querySelector("pre.markdown-code")!;
    expect(code).toHaveAttribute("data-lang", "TS");
    expect(code.querySelector("code")).toHaveClass("language-typescript");
    expect(code.querySelector(".mh-keyword")).toHaveTextContent("let");
    const cells = container.querySelectorAll("th");
    expect([cells[0].style.textAlign, cells[1].style.textAlign]).toEqual(["left", "right"]);
    const figure = container.querySelector("figure.markdown-image-frame")!;
    expect(figure.querySelector("img")).toHaveAttribute("src", "/cat.png");
    expect(figure.querySelector("figcaption")).toHaveTextContent("cat");
    expect(container.querySelectorAll("img")).toHaveLength(1);
  });

  it("draws an ordered list from its counted start, and flat items in the simple view", () => {
    const source = "1. a\n\n7. b";
    const { container } = render(<MarkdownView content={source} />);
    expect([...container.querySelectorAll("ol")].map((list) => list.getAttribute("start"))).toEqual(["1", "2"]);
    const simple = render(<SimpleMarkdownView content={"- **x**"} />).container;
    expect(simple.querySelector("li")!.innerHTML).toBe("<strong>x</strong>");
  });
});
