import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { NoteTile } from "./NoteTile";
import { noteLayout, noteTitleLine } from "./noteTile";

afterEach(() => vi.restoreAllMocks());

describe("noteTitleLine", () => {
  it.each([
    ["\n  # Plan  \nbody", "Plan", "body"],
    ["- [x] Buy milk\nrest", "Buy milk", "rest"],
    ["12) Step\n", "Step", ""],
    ["> quoted", "quoted", ""],
    ["```js\ncode\n```", null, null],
    ["~~~\nx", null, null],
    ["| a |", null, null],
    ["![i](/a.png)", null, null],
    ["- - -", null, null],
    ["#", "#", ""],
    ["- ", "-", ""],
  ])("%j", (content, title, rest) => {
    const line = noteTitleLine(content);
    expect(line.title).toBe(title);
    if (rest !== null) expect(line.rest).toBe(rest);
  });

  it("takes the sections at the smallest heading level and builds the deck from them", () => {
    const layout = noteLayout("Title\n### deep\n## One\ntext\n## **Two**", "N");
    expect(layout.sectionLevel).toBe(2);
    expect(layout.sections).toEqual(["One", "<strong>Two</strong>"]);
    expect(layout.deckHtml).toBe("One · <strong>Two</strong>");
    expect(noteLayout("T\n- a\n- *b*", "N").deckHtml).toBe("a · <em>b</em>");
  });
});

describe("NoteTile", () => {
  it("shows the cell's name, escaped, when the note begins with a fence", () => {
    const { container } = render(<NoteTile content={"```\n<b>code</b>\n```"} name="<Plan>" size="medium" />);
    expect(container.querySelector(".wt-note-title")!.innerHTML).toBe("&lt;Plan&gt;");
    expect(container.querySelector("pre.markdown-code")).not.toBeNull();
  });

  it("shows a lone heading as the title with an empty flow at row size", () => {
    const { container } = render(<NoteTile content="# Only" name="N" size="row" />);
    expect(container.querySelector(".wt-note-title")).toHaveTextContent("Only");
    expect(container.querySelector(".wt-note-flow")).toBeEmptyDOMElement();
  });

  it("says so for a blank note", () => {
    const { container } = render(<NoteTile content={"  \n"} name="N" size="small" />);
    expect(container.querySelector(".wt-note-empty")).toHaveTextContent("Empty note");
    expect(container.querySelector(".wt-note-lede")).toBe(container.querySelector(".wt-note-empty"));
  });

  it("numbers the sections at small size and announces the one that does not fit", () => {
    // The flow is 100 px tall and each outline row 40 px: the third row runs past the bottom.
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      if (this.classList.contains("wt-note-flow")) return DOMRect.fromRect({ x: 0, y: 0, width: 200, height: 100 });
      const row = this.closest("li[data-section]");
      const index = row ? [...row.parentElement!.children].indexOf(row) : 0;
      return DOMRect.fromRect({ x: 0, y: index * 40, width: 200, height: 40 });
    });
    const { container } = render(<NoteTile content={"Title\n## A\nx\n## B\n## C"} name="N" size="small" />);
    const rows = [...container.querySelectorAll(".wt-note-outline li")];
    expect(rows.map((row) => row.querySelector(".wt-note-outline-n")!.textContent)).toEqual(["1", "2", "3"]);
    expect(rows.map((row) => row.getAttribute("data-fit"))).toEqual([null, null, "hidden"]);
    expect(container.querySelector(".wt-note-more")).toHaveTextContent("+ 1 more section");
    expect(container.querySelector(".wt-note-more-names")).toBeNull();
  });

  it("hides a heading left last without its text, and names hidden sections on large tiles", () => {
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      if (this.classList.contains("wt-note-flow")) return DOMRect.fromRect({ x: 0, y: 0, width: 200, height: 100 });
      const leaves = [...this.closest(".wt-note-flow")!.querySelectorAll(".markdown > *")];
      const index = leaves.indexOf(this);
      return DOMRect.fromRect({ x: 0, y: index * 30, width: 200, height: 30 });
    });
    const { container } = render(<NoteTile content={"T\n## One\n```\nx\n```\n## Two\n```\ny\n```\n## Three"} name="N" size="large" />);
    const leaves = [...container.querySelectorAll(".markdown > *")];
    expect(leaves.map((leaf) => `${leaf.tagName}:${leaf.getAttribute("data-fit")}`)).toEqual([
      "H2:null",
      "PRE:null",
      "H2:hidden",
      "PRE:hidden",
      "H2:hidden",
    ]);
    expect(container.querySelector(".wt-note-more")).toHaveTextContent("+ 2 more sections · Two · Three");
  });
});
