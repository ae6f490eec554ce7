import { describe, expect, it } from "vitest";
import { htmlSanitizer } from "./sanitizeHtml";

describe("htmlSanitizer", () => {
  const sanitize = htmlSanitizer({
    elements: { b: { title: /^ok$/ }, a: { href: /^https:/ }, img: { src: /^data:image\// } },
    dataAddresses: ["img"],
  });

  it.each([
    ["an allowed element and value", '<b title="ok">x</b>', '<b title="ok">x</b>'],
    ["a value outside the pattern", '<b title="no">x</b>', "<b>x</b>"],
    ["an attribute of another element", '<a href="https://x.test" title="ok">x</a>', '<a href="https://x.test">x</a>'],
    ["a foreign element keeps its text", "<i>x</i><p>y</p>", "xy"],
    ["script and its text", "<script>alert(1)</script>z", "z"],
    ["a handler", '<b title="ok" onclick="alert(1)">x</b>', '<b title="ok">x</b>'],
    ["a style", '<b style="color:red">x</b>', "<b>x</b>"],
    ["a script address", '<a href="javascript:alert(1)">x</a>', "<a>x</a>"],
    ["an address DOMPurify passes but the pattern does not", '<a href="mailto:x@y.test">x</a>', "<a>x</a>"],
    ["a data image where allowed", '<img src="data:image/png,AA">', '<img src="data:image/png,AA">'],
    ["a data page", '<img src="data:text/html,x">', "<img>"],
  ])("%s", (_name, html, clean) => {
    expect(sanitize(html)).toBe(clean);
  });

  it("parses a drawing inside an svg, as the page's glyph does, and drops what would leave it", () => {
    const drawing = htmlSanitizer({ elements: { path: { d: /^[M\d ]+$/ } }, svg: true });
    expect(drawing('<path d="M1 2"/><path d="M3 4" onclick="x"/>')).toBe('<path d="M1 2"></path><path d="M3 4"></path>');
    expect(drawing('<path d="M1 2"/></svg><img src=x onerror=alert(1)><path d="M3 4"/>')).toBe('<path d="M1 2"></path><path d="M3 4"></path>');
    expect(drawing('<foreignObject><img src=x onerror=alert(1)></foreignObject><script>x</script>')).toBe("");
  });
});
