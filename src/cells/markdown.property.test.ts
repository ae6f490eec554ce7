import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { renderMarkdownInline, sanitizeInlineHtml } from "./markdown";

// Generated Markdown made of the syntax of every inline rule mixed with the texts an attacker
// would try to get into an attribute or an address. Whatever the mix, the output parses to only
// the elements and attributes the renderer makes, with addresses of the allowed kinds.

const FRAGMENTS = [
  "[", "]", "(", ")", "![", "](", "*", "**", "***", "~~", "`", " ", "\t", "\n", "/", ":", "=", "<", ">", "&",
  '"', "'", "&quot;", "&#39;", "&#106;", "&lt;", "\uFFFC", "x", "a b", ".png", "/a.png", "./b", "../c",
  "http://", "https://", "x.test", " https://x.test/a", "(https://x.test", "mailto:", "javascript:", "JaVaScRiPt:", "java\tscript:", "vbscript:", "blob:",
  "data:image/png,", "data:text/html,", " onerror=alert(1)", '" onerror="alert(1)', "' onload='x", "onclick=x//",
  "<img src=x onerror=y>", "<script>x</script>", "<a href=javascript:x>", "<svg onload=x>",
];

const SCHEMES = ["", "/", "./", "https://x.test/", "http://", "mailto:", "javascript:", " JavaScript:", "data:image/png,", "data:text/html,", "blob:"];

// Rules inside each other at any depth: images, links and marks around runs of fragments and of
// each other, so an image's address or alt, a link's text and a code span each hold the others.
const { markdown } = fc.letrec<{ markdown: string; piece: string; run: string; address: string }>((tie) => ({
  markdown: fc.array(tie("piece"), { maxLength: 6 }).map((pieces) => pieces.join("")),
  piece: fc.oneof(
    { depthSize: "small", withCrossShrink: true },
    fc.constantFrom(...FRAGMENTS),
    fc.string({ maxLength: 3 }),
    fc.tuple(tie("run"), tie("address")).map(([alt, address]) => `![${alt}](${address})`),
    fc.tuple(tie("run"), tie("address")).map(([text, address]) => `[${text}](${address})`),
    fc.tuple(fc.constantFrom("*", "**", "***", "~~", "`"), tie("run")).map(([mark, inner]) => mark + inner + mark),
  ),
  run: fc.array(tie("piece"), { maxLength: 3 }).map((pieces) => pieces.join("")),
  address: fc.tuple(fc.constantFrom(...SCHEMES), tie("run")).map(([scheme, rest]) => scheme + rest),
}));

const MADE: Record<string, Record<string, RegExp>> = {
  STRONG: {},
  EM: {},
  DEL: {},
  CODE: {},
  A: { href: /^/, target: /^_blank$/, rel: /^noopener$/ },
  IMG: { src: /^/, alt: /^/, class: /^markdown-image$/, loading: /^lazy$/, decoding: /^async$/ },
};

/** The scheme the browser reads from an address (tabs and line breaks dropped), or null for a relative one. */
function scheme(value: string): string | null {
  // eslint-disable-next-line no-control-regex -- address parsing strips C0 controls and spaces at both ends
  const cleaned = value.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
  return /^([a-z][a-z0-9+.-]*):/i.exec(cleaned)?.[1].toLowerCase() ?? null;
}

function allowedAddress(value: string): boolean {
  const kind = scheme(value);
  if (kind === "data") return /^data:image\//i.test(value.trim());
  return kind === null || ["http", "https", "mailto"].includes(kind);
}

// One inert document from DOMParser (nothing in it runs or loads); each output is parsed into its
// body the way the page's sinks parse it, as the inside of an element. A new document per output
// would cost ten times as much.
const inert = new DOMParser().parseFromString("", "text/html").body;

/** What in the parsed output the renderer is not meant to make; empty when nothing. */
function foreignParts(html: string): string[] {
  const body = inert;
  body.innerHTML = html;
  const found: string[] = [];
  const elements = [...body.querySelectorAll("*")];
  // Every "<" in the output opens a tag the renderer wrote, so a tag swallowed by an attribute
  // or a text mistaken for one shows as a different count.
  const startTags = html.match(/<[a-z]/g)?.length ?? 0;
  if (elements.length !== startTags) found.push(`${startTags} start tags made ${elements.length} elements`);
  // Links never nest. The parser would close the outer link at the inner one's start, so the
  // markup itself is read: each "<a" and "</a>" in it is a tag the renderer wrote.
  let openLinks = 0;
  for (const [tag] of html.matchAll(/<\/?a[\s>]/g)) {
    if (tag[1] === "/") openLinks -= 1;
    else if (openLinks++ > 0) found.push("a link inside a link");
  }
  for (const element of elements) {
    const attributes = MADE[element.tagName];
    if (!attributes) found.push(`element ${element.tagName}`);
    for (const { name, value } of element.attributes) {
      if (name.startsWith("on")) found.push(`handler ${name}`);
      if (!attributes?.[name]?.test(value)) found.push(`attribute ${name}="${value}" on ${element.tagName}`);
      if ((name === "href" || name === "src") && !allowedAddress(value)) found.push(`address ${value}`);
    }
  }
  return found;
}

describe("renderMarkdownInline on generated Markdown", () => {
  it("makes only its own elements and attributes, no handler and no address of another kind", () => {
    fc.assert(
      fc.property(markdown, (source) => {
        expect(foreignParts(renderMarkdownInline(source)), source).toEqual([]);
      }),
      { numRuns: 10_000 },
    );
  }, 120_000);

  // The sinks' allow-list is exactly what the renderer makes: nothing of a fault-free output is lost.
  // DOMPurify trims attribute values (white space around an alt is not seen), and its own check
  // drops any attribute whose value holds a closing tag or a comment's end, which only hostile text
  // writes into an alt or an address. Fewer runs: the sanitiser parses a new document for each.
  it("passes the sanitiser of its sinks unchanged", () => {
    fc.assert(
      fc.property(markdown, (source) => {
        fc.pre(!/<\/|--!?>|\]>/.test(source));
        const html = renderMarkdownInline(source);
        inert.innerHTML = html;
        for (const element of inert.querySelectorAll("*")) for (const attribute of element.attributes) attribute.value = attribute.value.trim();
        const drawn = inert.innerHTML;
        inert.innerHTML = sanitizeInlineHtml(html);
        expect(inert.innerHTML, source).toBe(drawn);
      }),
      { numRuns: 500 },
    );
  }, 120_000);

  it("the check finds the fault of a renderer that re-reads its own output", () => {
    // What the renderer made of "![x](/a[y](/b onerror=alert(1)//))" when it re-read its output.
    const reread =
      '<img src="/a<a href="/b onerror=alert(1&quot; alt=&quot;x&quot; class=&quot;markdown-image&quot; loading=&quot;lazy&quot; decoding=&quot;async&quot;&gt;//" target="_blank" rel="noopener">y</a>)';
    expect(foreignParts(reread)).toEqual([
      "2 start tags made 1 elements",
      'attribute b="" on IMG',
      "handler onerror",
      'attribute onerror="alert(1"" on IMG',
      'attribute class=""markdown-image"" on IMG',
      'attribute loading=""lazy"" on IMG',
      'attribute decoding=""async">//"" on IMG',
      'attribute target="_blank" on IMG',
      'attribute rel="noopener" on IMG',
    ]);
    expect(foreignParts('<a href="javascript:x" style="x">a</a><b>c</b>')).toEqual([
      "address javascript:x",
      'attribute style="x" on A',
      "element B",
    ]);
    // What the renderer made of "[**see https://x.test/a**](https://y.test)" when marks inside a
    // link forgot they were inside it.
    expect(foreignParts('<a href="https://y.test"><strong>see <a href="https://x.test/a">https://x.test/a</a></strong></a>')).toEqual([
      "3 start tags made 4 elements",
      "a link inside a link",
    ]);
  });
});
