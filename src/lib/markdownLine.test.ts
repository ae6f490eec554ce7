import { describe, expect, it } from "vitest";
import { markdownLine } from "./markdownLine";

describe("markdownLine", () => {
  it.each([
    ["a search snippet flattened onto one line", "# Launch brief Ship the new site on **Friday**.", "Launch brief Ship the new site on Friday."],
    ["a heading and a paragraph", "# Launch brief\n\nShip the new site on **Friday**.", "Launch brief Ship the new site on Friday."],
    ["a closed heading", "## Notes ##\ntext", "Notes text"],
    ["a heading cut into mid-line", "…on Friday. ## Copy Check the hero…", "…on Friday. Copy Check the hero…"],
    ["emphasis of every kind, nested", "***both*** _em_ __strong__ ~~gone~~ *a **b** c*", "both em strong gone a b c"],
    ["underscores inside words stay", "snake_case_name and x__y__z", "snake_case_name and x__y__z"],
    ["a lone star between spaces stays", "5 * 3 = 15", "5 * 3 = 15"],
    ["a pair cut by the snippet's edge", "…site on **Fri", "…site on Fri"],
    ["links and images read as their text", "See [the guide](https://a.example/g?x=(1)) and ![a kite](k.png \"Kite\")", "See the guide and a kite"],
    ["reference links, footnotes and their definitions", "Read [the brief][1] now[^n].\n\n[1]: https://a.example", "Read the brief now."],
    ["an autolink reads as its address", "Mail <ada@tovrel.local> or <https://a.example>", "Mail ada@tovrel.local or https://a.example"],
    ["code keeps its marks", "Run `npm **ci**` then ``a ` b``", "Run npm **ci** then a ` b"],
    ["a fenced block keeps its lines, not its fences", "```ts\nconst a = 1;\n```\nafter", "const a = 1; after"],
    ["escaped marks are text", "2 \\* 3 and \\# not a heading and \\_x\\_", "2 * 3 and # not a heading and _x_"],
    ["lists, tasks and quotes", "> quoted\n- one\n* two\n3. three\n- [x] done\n- [ ] open", "quoted one two three done open"],
    ["rules and setext underlines go", "Title\n=====\n\ntext\n\n---\n\nmore", "Title text more"],
    ["a table's cells side by side", "| Page | Status |\n| --- | :---: |\n| Home | Live |", "Page Status Home Live"],
    ["tags go, their text stays, and entities read", "Hello <b>Ana</b><br/>a &amp; b &lt;3 &#x1F44B;", "Hello Ana a & b <3 👋"],
    ["a less-than in prose stays", "if a < b and c > d", "if a < b and c > d"],
    ["whitespace collapses", "  one\r\n\r\n\ttwo   three  ", "one two three"],
    ["a hash without a space is text", "#1 issue in C# code", "#1 issue in C# code"],
    ["nothing", "", ""],
  ])("%s", (_, markdown, line) => {
    expect(markdownLine(markdown)).toBe(line);
  });
});
