import { describe, expect, it } from "vitest";
import { sanitizeDrawing } from "./drawingHtml";
import { ICON_SYMBOLS } from "./symbols";

/** The drawing as the page would hold it without a sanitiser. */
function parsed(markup: string): string {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.innerHTML = markup;
  return svg.innerHTML;
}

describe("sanitizeDrawing", () => {
  it("keeps every drawing of the symbol table as it is", () => {
    const changed = Object.entries(ICON_SYMBOLS).filter(([, markup]) => sanitizeDrawing(markup) !== parsed(markup));
    expect(changed.map(([name]) => name)).toEqual([]);
  });

  it.each([
    ["a handler", '<path d="M1 2" onload="alert(1)"/>', '<path d="M1 2"></path>'],
    ["a script", '<script>alert(1)</script><circle cx="1" cy="2" r="3"/>', '<circle cx="1" cy="2" r="3"></circle>'],
    ["a link and its address", '<a href="javascript:alert(1)"><path d="M1 2"/></a>', '<path d="M1 2"></path>'],
    ["a reference paint", '<path d="M1 2" fill="url(https://x.test/#p)"/>', '<path d="M1 2"></path>'],
    ["a reference paint ending in a colour", '<path d="M1 2" fill="url(https://outside.test/p.svg#fff)"/>', '<path d="M1 2"></path>'],
    ["a reference paint after none", '<path d="M1 2" fill="none url(https://outside.test/p.svg)"/>', '<path d="M1 2"></path>'],
    ["a paint holding a plain one", '<circle cx="1" cy="2" r="3" stroke="red currentColor"/>', '<circle cx="1" cy="2" r="3"></circle>'],
    ["a style", '<rect x="1" y="1" width="2" height="2" style="fill:red"/>', '<rect x="1" y="1" width="2" height="2"></rect>'],
    ["an element the tables never hold", '<use href="#x"/><image href="https://x.test/a.png"/><text>t</text>', "t"],
    ["html inside", '<foreignObject><img src="x" onerror="alert(1)"></foreignObject>', ""],
    ["a transform other than a rotation", '<path d="M1 2" transform="matrix(1 0 0 1 0 0)"/>', '<path d="M1 2"></path>'],
  ])("strips %s", (_name, markup, clean) => {
    expect(sanitizeDrawing(markup)).toBe(clean);
  });
});
