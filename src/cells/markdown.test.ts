import { describe, expect, it } from "vitest";
import {
  escapeAttribute,
  escapeHtml,
  highlightCode,
  highlightJson,
  isImageUrl,
  listItemMeta,
  normalizeCodeLanguage,
  parseMarkdownBlocks,
  renderMarkdownInline,
  safeMediaUrl,
  sanitizeCodeHtml,
  sanitizeInlineHtml,
  unescapeHtml,
  type MarkdownBlock,
} from "./markdown";

const lines = (...text: string[]) => text.join("\n");

describe("parseMarkdownBlocks", () => {
  const cases: [string, string, MarkdownBlock[]][] = [
    [
      "ordered numbering continues across a blank line",
      lines("1. a", "", "2. b"),
      [
        { type: "list", items: ["a"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] },
        { type: "list", items: ["b"], ordered: true, startIndex: 1, itemMeta: [{ depth: 0 }] },
      ],
    ],
    ["the written number is never read", "5. a", [{ type: "list", items: ["a"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] }]],
    [
      "a heading restarts the numbering",
      lines("1. a", "# H", "1. b"),
      [
        { type: "list", items: ["a"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] },
        { type: "heading", level: 1, content: "H" },
        { type: "list", items: ["b"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] },
      ],
    ],
    [
      "a bullet list between ordered items keeps the count",
      lines("1. a", "- x", "1. b"),
      [
        { type: "list", items: ["a"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] },
        { type: "list", items: ["x"], ordered: false, itemMeta: [{ depth: 0 }] },
        { type: "list", items: ["b"], ordered: true, startIndex: 1, itemMeta: [{ depth: 0 }] },
      ],
    ],
    [
      "a paragraph between ordered items keeps the count",
      lines("1. a", "a note", "2. b"),
      [
        { type: "list", items: ["a"], ordered: true, startIndex: 0, itemMeta: [{ depth: 0 }] },
        { type: "paragraph", content: "a note" },
        { type: "list", items: ["b"], ordered: true, startIndex: 1, itemMeta: [{ depth: 0 }] },
      ],
    ],
    [
      "task items, depth from the indent (a tab is two spaces, at most 4)",
      lines("- [x] done", "  - [ ] open", "\t\t- two", "            - deep"),
      [
        {
          type: "list",
          items: ["done", "open", "two", "deep"],
          ordered: false,
          itemMeta: [{ depth: 0, task: "checked" }, { depth: 1, task: "open" }, { depth: 2 }, { depth: 4 }],
        },
      ],
    ],
    ["spaced stars are a rule", "* * *", [{ type: "hr" }]],
    ["mixed rule marks are a rule", "-_-", [{ type: "hr" }]],
    ["an unclosed fence keeps its content", lines("```ts", "let a", "b"), [{ type: "code", content: "let a\nb", language: "ts" }]],
    ["an unclosed empty fence disappears", "```", []],
    ["a closed fence without a language", lines("```", "x", "```"), [{ type: "code", content: "x" }]],
    [
      "a table with alignments, rows keep their own cell count",
      lines("| a | b |", "|:-|-:|", "| 1 |", "| 2 | 3 | 4 |", "after"),
      [
        { type: "table", headers: ["a", "b"], rows: [["1"], ["2", "3", "4"]], alignments: ["left", "right"] },
        { type: "paragraph", content: "after" },
      ],
    ],
    ["a centred column", lines("|a|", "|:-:|"), [{ type: "table", headers: ["a"], rows: [], alignments: ["center"] }]],
    [
      "quoted lines parse again, one space after the mark removed",
      lines("> # T", ">  two"),
      [{ type: "blockquote", children: [{ type: "heading", level: 1, content: "T" }, { type: "paragraph", content: " two" }] }],
    ],
    ["a hash without a space is a paragraph", "#tag", [{ type: "paragraph", content: "#tag" }]],
    ["an image line", "![cat](/img/cat.png)", [{ type: "image", alt: "cat", url: "/img/cat.png" }]],
    ["a bare image address", "  https://x.test/a.PNG?w=2 ", [{ type: "image", alt: "", url: "https://x.test/a.PNG?w=2" }]],
    ["an unsafe image address is a paragraph", "ftp://x/a.png", [{ type: "paragraph", content: "ftp://x/a.png" }]],
    ["paragraphs stay untrimmed, one per line", lines("  a", "b"), [{ type: "paragraph", content: "  a" }, { type: "paragraph", content: "b" }]],
  ];
  it.each(cases)("%s", (_name, source, blocks) => {
    expect(parseMarkdownBlocks(source)).toEqual(blocks);
  });

  const simple: [string, string, MarkdownBlock[]][] = [
    ["a task box is plain text", "- [x] done", [{ type: "list", items: ["[x] done"], ordered: false }]],
    ["the text is the line after two characters", "-  x", [{ type: "list", items: [" x"], ordered: false }]],
    ["a bullet mark", "• y", [{ type: "list", items: ["y"], ordered: false }]],
    ["stars and plus signs are paragraphs", lines("* a", "+ b"), [{ type: "paragraph", content: "* a" }, { type: "paragraph", content: "+ b" }]],
    ["ordered items need a dot at the line start", lines("1) a", " 2. b", "3.  c"), [
      { type: "paragraph", content: "1) a" },
      { type: "paragraph", content: " 2. b" },
      { type: "list", items: ["c"], ordered: true, startIndex: 0 },
    ]],
  ];
  it.each(simple)("simple lists: %s", (_name, source, blocks) => {
    expect(parseMarkdownBlocks(source, "simple")).toEqual(blocks);
  });
});

describe("renderMarkdownInline", () => {
  const cases: [string, string][] = [
    ["***a***", "<strong><em>a</em></strong>"],
    ["**a** and *b*", "<strong>a</strong> and <em>b</em>"],
    ["a**b", "a**b"],
    ["~~gone~~", "<del>gone</del>"],
    ["`a*b*c`", "<code>a<em>b</em>c</code>"],
    ["<b>&", "&lt;b&gt;&amp;"],
    ["[x](ftp://files/x)", "x"],
    ["![x](ftp://files/x.png)", ""],
    ["[site](https://a.test/?q=1&r=2)", '<a href="https://a.test/?q=1&amp;r=2" target="_blank" rel="noopener">site</a>'],
    ["![a cat](/c.png)", '<img src="/c.png" alt="a cat" class="markdown-image" loading="lazy" decoding="async">'],
    ["see https://a.test/x.", 'see <a href="https://a.test/x." target="_blank" rel="noopener">https://a.test/x.</a>'],
    ["(https://a.test/x)", '(<a href="https://a.test/x)" target="_blank" rel="noopener">https://a.test/x)</a>'],
    ["xhttps://a.test", "xhttps://a.test"],
    ["**b**https://a.test", "<strong>b</strong>https://a.test"],
    // A source quote is an entity by now, so it stays inside the (escaped) address.
    ['https://a.test/"q', '<a href="https://a.test/&quot;q" target="_blank" rel="noopener">https://a.test/&quot;q</a>'],
    ["line\n*a\nb*", "line\n*a\nb*"],
    // A link never carries a sign-in hand-back in its address, however it is followed.
    ["[the plan](/acme/plan?token=T&server=https://evil.test&asset=a)", '<a href="/acme/plan?asset=a" target="_blank" rel="noopener">the plan</a>'],
    ["see https://a.test/p?token=T", 'see <a href="https://a.test/p" target="_blank" rel="noopener">https://a.test/p?token=T</a>'],
  ];
  it.each(cases)("%j", (source, html) => {
    expect(renderMarkdownInline(source)).toBe(html);
  });

  it("never makes markup inside an attribute from a bare address", () => {
    expect(renderMarkdownInline("![see https://evil.test/x](/a.png)")).toBe(
      '<img src="/a.png" alt="see https://evil.test/x" class="markdown-image" loading="lazy" decoding="async">',
    );
    expect(renderMarkdownInline("[go](https://a.test/?u=https://b.test)")).toBe(
      '<a href="https://a.test/?u=https://b.test" target="_blank" rel="noopener">go</a>',
    );
    expect(renderMarkdownInline("[https://a.test](https://b.test)")).toBe(
      '<a href="https://b.test" target="_blank" rel="noopener">https://a.test</a>',
    );
  });
});

describe("escaping and addresses", () => {
  it("escapes and unescapes one level", () => {
    expect(escapeHtml(`<a href="x">'&'</a>`)).toBe("&lt;a href=&quot;x&quot;&gt;&#039;&amp;&#039;&lt;/a&gt;");
    expect(escapeAttribute("`")).toBe("&#096;");
    expect(unescapeHtml("&amp;lt;&quot;&#039;")).toBe("&lt;\"'");
  });

  it.each([
    [" https://a.test ", "https://a.test"],
    ["HTTP://A", "HTTP://A"],
    ["data:image/png;base64,AA", "data:image/png;base64,AA"],
    ["blob:https://a/1", "blob:https://a/1"],
    ["/p", "/p"],
    ["./p", "./p"],
    ["../p", "../p"],
    ["javascript:alert(1)", ""],
    [" JaVaScRiPt:alert(1)", ""],
    ["data:text/html,<script>", ""],
    ["vbscript:x", ""],
    ["p/q", ""],
    ["", ""],
  ])("safeMediaUrl(%j) = %j", (address, safe) => {
    expect(safeMediaUrl(address)).toBe(safe);
  });

  it.each([
    ["https://a/x.png?w=2", true],
    ["/a.JPEG#f", true],
    ["https://a/x.png.html", false],
    ["ftp://a/x.png", false],
  ])("isImageUrl(%j) = %s", (address, image) => {
    expect(isImageUrl(address)).toBe(image);
  });

  it.each([
    ["JSX", "javascript"],
    ["tsx extra", "typescript"],
    [" zsh", "shell"],
    ["xml", "html"],
    ["Go", "go"],
  ])("normalizeCodeLanguage(%j) = %j", (name, lang) => {
    expect(normalizeCodeLanguage(name)).toBe(lang);
  });

  it("reads task boxes only with white space after them", () => {
    expect(listItemMeta("", "[X] a")).toEqual({ text: "a", meta: { depth: 0, task: "checked" } });
    expect(listItemMeta("   ", "[x]a")).toEqual({ text: "[x]a", meta: { depth: 1 } });
  });
});

describe("highlightCode", () => {
  const cases: [string, string | undefined, string][] = [
    ["1E5", "ts", '<span class="mh-number">1</span><span class="mh-type">E5</span>'],
    ["foo-bar(", undefined, '<span class="mh-function">foo-bar</span><span class="mh-punctuation">(</span>'],
    ["0x1F 2.5e-3", undefined, '<span class="mh-number">0x1F</span> <span class="mh-number">2.5e-3</span>'],
    ["True x", "py", '<span class="mh-type">True</span> x'],
    ["# c\nx", "sh", '<span class="mh-comment"># c</span>\nx'],
    ["# c", "js", "# c"],
    ["a.b c:", undefined, 'a<span class="mh-punctuation">.</span><span class="mh-property">b</span> <span class="mh-property">c</span><span class="mh-punctuation">:</span>'],
    ['"a\\"<b"', undefined, '<span class="mh-string">&quot;a\\&quot;&lt;b&quot;</span>'],
    ["/* <x>", undefined, '<span class="mh-comment">/* &lt;x&gt;</span>'],
    ["<!-- x --><p>", "html", '<span class="mh-comment">&lt;!-- x --&gt;</span><span class="mh-punctuation">&lt;</span><span class="mh-keyword">p</span><span class="mh-punctuation">&gt;</span>'],
    ["`x`", "md", "`x`"],
    ["let max-width", "js", '<span class="mh-keyword">let</span> max-width'],
  ];
  it.each(cases)("%j as %s", (code, language, html) => {
    expect(highlightCode(code, language)).toBe(html);
  });

  it("hands JSON to its own highlighter", () => {
    const html = '<span class="mh-punctuation">{</span><span class="mh-property">"a"</span><span class="mh-punctuation">:</span> <span class="mh-number">-1.5E3</span><span class="mh-punctuation">,</span><span class="mh-string">"b"</span> <span class="mh-keyword">true</span> trueish<span class="mh-punctuation">}</span>';
    expect(highlightJson('{"a": -1.5E3,"b" true trueish}').replace(/&quot;/g, '"')).toBe(html);
    expect(highlightCode('{"a":1}', "JSON")).toBe(highlightJson('{"a":1}'));
  });
});

// Shapes where one rule's syntax sits inside another's. Each rule reads only the source, so the
// result is well-formed markup whose attributes hold exactly the text written between the brackets.
describe("renderMarkdownInline, rules inside each other", () => {
  const a = (href: string, inner: string) => `<a href="${href}" target="_blank" rel="noopener">${inner}</a>`;
  const img = (src: string, alt: string) => `<img src="${src}" alt="${alt}" class="markdown-image" loading="lazy" decoding="async">`;
  const shapes: [string, string, string][] = [
    ["an image address holding a link", "![x](/a[y](/b onerror=alert(1)//))", `${img("/a[y](/b onerror=alert(1", "x")}//))`],
    ["an image address holding a link and text after", "![x](/a.png?[y](/b) c)", `${img("/a.png?[y](/b", "x")} c)`],
    ["an image alt holding a link", "![[y](/b)](/a.png)", `${img("/b", "[y")}](/a.png)`],
    ["a link whose text is an image", "[![i](/a.png)](https://x.test)", a("https://x.test", img("/a.png", "i"))],
    ["an unsafe link around an image leaves the image", "[![i](/a.png)](javascript:x)", img("/a.png", "i")],
    ["an unsafe image inside a link empties its text", "[![i](javascript:x)](https://x.test)", `[](${a("https://x.test)", "https://x.test)")}`],
    ["a link address holding an image", "[a](/b![i](/c.png))", `[a](/b${img("/c.png", "i")})`],
    ["nested brackets", "[[a]](https://x.test)", `[[a]](${a("https://x.test)", "https://x.test)")}`],
    ["brackets inside a link text", "[a [b] c](https://x.test)", `[a [b] c](${a("https://x.test)", "https://x.test)")}`],
    ["an unclosed address", "[a](https://x.test/(b)", a("https://x.test/(b", "a")],
    ["parentheses inside an address end at the first", "[a](https://x.test/a_(b))", `${a("https://x.test/a_(b", "a")})`],
    ["an unclosed text", "[a(https://x.test)", `[a(${a("https://x.test)", "https://x.test)")}`],
    ["an unclosed image", "![a](/b.png", "![a](/b.png"],
    ["a doubled closing bracket", "[a]](https://x.test)", `[a]](${a("https://x.test)", "https://x.test)")}`],
    ["an address in angle brackets is not an address", "[a](<https://x.test>)", "a"],
    ["double quotes inside a link address", '[a](https://x.test/"onmouseover="x)', a("https://x.test/&quot;onmouseover=&quot;x", "a")],
    ["single quotes inside an image address", "![a](/b.png'onerror='x)", img("/b.png&#039;onerror=&#039;x", "a")],
    ["entities inside an address stay text", "[a](https://x.test/&quot;x&#39;)", a("https://x.test/&amp;quot;x&amp;#39;", "a")],
    ["an entity does not spell a scheme", "[a](&#106;avascript:x)", "a"],
    ["a bare address inside an image alt", "![see https://x.test/a](/b.png)", img("/b.png", "see https://x.test/a")],
    ["quotes after a bare address inside an image alt", '![a https://x.test/" onerror="x](/b.png)', img("/b.png", "a https://x.test/&quot; onerror=&quot;x")],
    ["a bare address before link syntax", "see https://x.test/[a](https://y.test)", `see ${a("https://x.test/", "https://x.test/")}${a("https://y.test", "a")}`],
    ["a bare address after an inner parenthesis", "(https://x.test/(https://y.test", `(${a("https://x.test/(https://y.test", "https://x.test/(https://y.test")}`],
    ["strong around a link", "**[a](https://x.test)**", `<strong>${a("https://x.test", "a")}</strong>`],
    ["emphasis around an image", "*![i](/a.png)*", `<em>${img("/a.png", "i")}</em>`],
    ["code around a link", "`[a](https://x.test)`", `<code>${a("https://x.test", "a")}</code>`],
    ["strong opened outside and closed inside a link text", "**a [b** c](https://x.test)", `**a ${a("https://x.test", "b** c")}`],
    ["emphasis closed inside an image alt", "*a ![b*](/c.png)", `*a ${img("/c.png", "b*")}`],
    ["emphasis marks inside an address", "[a](https://x.test/*b*)", a("https://x.test/*b*", "a")],
    ["code marks inside an image address", "![x](/a`b`.png)", img("/a&#096;b&#096;.png", "x")],
    ["deletion around a bare address", "~~https://x.test~~", "<del>https://x.test</del>"],
    ["a bare address after a space inside code", "` https://x.test`", `<code> ${a("https://x.test", "https://x.test")}</code>`],
    ["strong across an emphasis", "**a *b** c*", "<strong>a *b</strong> c*"],
    ["a bare address in strong text inside a link stays text", "[**see https://x.test/a**](https://y.test)", a("https://y.test", "<strong>see https://x.test/a</strong>")],
    ["a bare address in nested marks inside a link stays text", "[***see https://x.test/a***](https://y.test)", a("https://y.test", "<strong><em>see https://x.test/a</em></strong>")],
    ["a bare address in code inside a link stays text", "[` https://x.test/a`](https://y.test)", a("https://y.test", "<code> https://x.test/a</code>")],
    ["the node mark in the source is text", "*a\uFFFCb* [\uFFFC](/c)", `<em>a\uFFFCb</em> ${a("/c", "\uFFFC")}`],
    ["a blob address written in content", "[a](blob:https://x.test/1) ![b](blob:https://x.test/2)", "a "],
  ];
  it.each(shapes)("%s", (_name, source, html) => {
    expect(renderMarkdownInline(source)).toBe(html);
  });
});

// The sinks' last step: what the renderers make passes unchanged, anything else is stripped.
describe("the Markdown sinks' sanitisers", () => {
  /** The markup as the page would hold it without a sanitiser. */
  const parsed = (html: string) => {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    return holder.innerHTML;
  };

  it("change nothing the renderers make", () => {
    const inline = renderMarkdownInline(
      "***a*** **b** *c* ~~d~~ `e` [f](https://x.test/?a=1&b='2') ![g \"h\"](/i.png) ![j](data:image/png;base64,AA) [k](./l) https://m.test/n <o>",
    );
    expect(inline.match(/<[a-z]+/g)).toEqual(["<strong", "<em", "<strong", "<em", "<del", "<code", "<a", "<img", "<img", "<a", "<a"]);
    expect(parsed(sanitizeInlineHtml(inline))).toBe(parsed(inline));
    const code = highlightCode('// c\nconst s: String = "x" + 1;\nf(a.b, { k: 2 })', "ts") + highlightJson('{"a": [true, null]}');
    expect(new Set(code.match(/mh-[a-z]+/g))).toEqual(
      new Set(["mh-comment", "mh-keyword", "mh-type", "mh-string", "mh-number", "mh-function", "mh-property", "mh-punctuation"]),
    );
    expect(parsed(sanitizeCodeHtml(code))).toBe(parsed(code));
  });

  const img = 'src="/a.png" alt="a" class="markdown-image" loading="lazy" decoding="async"';
  it.each([
    ["a script", "<script>alert(1)</script>x", "x"],
    ["a handler on an image", `<img ${img} onerror="alert(1)">`, `<img ${img}>`],
    ["a javascript: link", '<a href="javascript:alert(1)" target="_blank" rel="noopener">x</a>', '<a target="_blank" rel="noopener">x</a>'],
    ["a blob image", '<img src="blob:https://x.test/1" alt="a">', '<img alt="a">'],
    ["a data page as an image", '<img src="data:text/html,x" alt="a">', '<img alt="a">'],
    ["another target, rel or class", '<a href="/x" target="_top" rel="opener" class="y">x</a>', '<a href="/x">x</a>'],
    ["a style", '<em style="color:red">x</em>', "<em>x</em>"],
    ["foreign elements, keeping their text", "<b>x</b><iframe src=/x></iframe><svg onload=alert(1)><p>y</p></svg>", "xy"],
    ["the highlighter's span", '<span class="mh-string">x</span>', "x"],
    ["an alt holding a closing tag (DOMPurify's own check)", renderMarkdownInline("![</script>](/a.png)"), '<img src="/a.png" class="markdown-image" loading="lazy" decoding="async">'],
  ])("inline Markdown strips %s", (_name, html, clean) => {
    expect(sanitizeInlineHtml(html)).toBe(clean);
  });

  it.each([
    ["another class", '<span class="mh-string x">a</span><span class="evil">b</span>', "<span>a</span><span>b</span>"],
    ["a handler and a style", '<span class="mh-number" onclick="x" style="color:red">1</span>', '<span class="mh-number">1</span>'],
    ["inline Markdown's elements", '<a href="https://x.test">a</a><strong>b</strong><img src="/a.png">', "ab"],
  ])("highlighted code strips %s", (_name, html, clean) => {
    expect(sanitizeCodeHtml(html)).toBe(clean);
  });
});
