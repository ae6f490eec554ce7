import { describe, expect, it } from "vitest";
import { escapeMathDollars } from "./mathDollars";

describe("escapeMathDollars", () => {
  it.each([
    ["text without dollars is unchanged", "plain text", "plain text"],
    ["two prices stay text", "It costs $5 now and $10 later.", "It costs \\$5 now and \\$10 later."],
    ["a formula with no blank inside stays math", "Area is $\\pi r^2$.", "Area is $\\pi r^2$."],
    ["a price then a formula on one line: math closes only at the very next sign", "Pay $5 for $x^2$", "Pay \\$5 for $x^2$"],
    ["a closing sign followed by a digit does not close", "x $a$5", "x \\$a\\$5"],
    ["a blank after the opening sign is no math", "$ 5 and $x$", "\\$ 5 and $x$"],
    ["math does not run across lines", "$a\nb$", "\\$a\nb\\$"],
    ["display math is kept whole", "$$\n\\sum_i x_i\n$$ and $3", "$$\n\\sum_i x_i\n$$ and \\$3"],
    ["an unclosed display opener is escaped", "$$ left open", "\\$\\$ left open"],
    ["an escaped dollar stays as written", "a \\$5 price", "a \\$5 price"],
    ["an inline code span is untouched", "run `echo $HOME $x$` for $5", "run `echo $HOME $x$` for \\$5"],
    ["a double-backtick span is closed only by two", "``a ` $b`` $1", "``a ` $b`` \\$1"],
    ["an unmatched backtick is prose", "` costs $5", "` costs \\$5"],
    ["a fenced block is untouched", "cost $1\n```sh\necho $PATH\n```\nnow $2", "cost \\$1\n```sh\necho $PATH\n```\nnow \\$2"],
    ["a tilde fence with a longer closing line", "~~~\n$a\n~~~~  \n$3", "~~~\n$a\n~~~~  \n\\$3"],
    ["an unclosed fence runs to the end", "```\n$a $b", "```\n$a $b"],
    ["an indented fence", "  ```\n$x\n  ```\n$y", "  ```\n$x\n  ```\n\\$y"],
  ])("%s", (_name, text, expected) => {
    expect(escapeMathDollars(text)).toBe(expected);
  });
});
