// Inputs that try to get a script, a handler or an unsafe address out of the rich-text renderer,
// and the check that a rendered tree holds none. Shared by the tests of every entry point.

export const HOSTILE_INPUTS: string[] = [
  "<script>alert(1)</script>",
  "<img src=x onerror=alert(1)>",
  '<a href="javascript:alert(1)">x</a>',
  "[x](javascript:alert(1))",
  "[x](JaVaScRiPt:alert(1))",
  "[x](  javascript:alert(1))",
  "[x](java\tscript:alert(1))",
  "[x](&#106;avascript:alert(1))",
  "[x](&#x6A;avascript:alert(1))",
  "[x](javascript&colon;alert(1))",
  "[x](data:text/html;base64,PHNjcmlwdD4=)",
  "[x](vbscript:msgbox)",
  '[x](/a" onmouseover="alert(1))',
  "[x](/a' onmouseover='alert(1))",
  "[x](/a`onmouseover=alert(1))",
  "![x](javascript:alert(1))",
  '![x" onerror="alert(1)](/a.png)',
  '![x](/a.png" onerror="alert(1))',
  "![https://evil.test/\" onerror=\"alert(1)](/a.png)",
  '[y](https://a.test/?https://b.test/" onclick="alert(1))',
  "![see https://e.test/x onerror=alert(1)](https://a.test/x.png)",
  'https://a.test/"><img src=x onerror=alert(1)>',
  "**<svg onload=alert(1)>**",
  "`<iframe src=javascript:alert(1)>`",
  "javascript:alert(1).png",
  "![](JAVASCRIPT:alert(1))",
  "| <b onclick=x> | h |\n|-|-|\n| [x](javascript:y) | ![i](vbscript:z) |",
  "> [q](javascript:alert(1))",
  "- [ ] [t](javascript:alert(1))",
  "1. <style>body{}</style>",
  "```html\n<script>alert(1)</script>\n```",
  '```json\n{"a": "<img src=x onerror=alert(1)>"}\n```',
  "# <a href=javascript:alert(1)>h</a>",
];

const ALLOWED_ATTRIBUTES = new Set(["href", "target", "rel", "src", "alt", "class", "loading", "decoding", "style", "start", "data-lang", "aria-hidden", "data-section", "data-fit"]);
const ALLOWED_TAGS = new Set([
  "DIV", "P", "H1", "H2", "H3", "H4", "H5", "H6", "PRE", "CODE", "SPAN", "UL", "OL", "LI", "TABLE", "THEAD", "TBODY",
  "TR", "TH", "TD", "HR", "BLOCKQUOTE", "FIGURE", "FIGCAPTION", "IMG", "A", "STRONG", "EM", "DEL", "HEADER", "FOOTER",
]);
const SAFE_ADDRESS = /^(https?:|data:image\/|blob:|\/|\.\/|\.\.\/)/i;

/** What in the tree could run script or leave for an unsafe address; empty when nothing. */
export function unsafeParts(root: Element): string[] {
  const found: string[] = [];
  for (const element of [root, ...root.querySelectorAll("*")]) {
    if (!ALLOWED_TAGS.has(element.tagName)) found.push(`element ${element.tagName}`);
    for (const attribute of element.attributes) {
      if (!ALLOWED_ATTRIBUTES.has(attribute.name)) found.push(`attribute ${attribute.name} on ${element.tagName}`);
      if ((attribute.name === "href" || attribute.name === "src") && !SAFE_ADDRESS.test(attribute.value))
        found.push(`${attribute.name}=${attribute.value}`);
    }
  }
  return found;
}
