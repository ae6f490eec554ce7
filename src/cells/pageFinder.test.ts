import { beforeEach, describe, expect, it } from "vitest";
import { createPageFinder } from "./pageFinder";

let root: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = "";
  document.head.innerHTML = "";
  root = document.createElement("div");
  document.body.append(root);
});

const finder = () => createPageFinder(document, () => root);

describe("createPageFinder", () => {
  it("counts case-insensitive matches in document order, skipping hidden, script and style text", () => {
    root.innerHTML =
      '<p>Copy the copy</p><div style="display:none"><p>copy</p></div><script>copy</script><style>.copy{}</style>' +
      '<div style="display:contents"><span>COPY</span></div>';
    const result = finder().find("  Copy ");
    expect(result.count).toBe(3);
    expect(result.at).toBe(0);
    expect(result.positions).toHaveLength(3);
    expect(document.querySelectorAll("#tovrel-find-style")).toHaveLength(1);
    finder();
    expect(document.querySelectorAll("#tovrel-find-style")).toHaveLength(1);
  });

  it("steps round from the last match to the first and back, and marks the current table row", () => {
    root.innerHTML = "<table><tr><td>a</td></tr><tr><td>b a</td></tr><tr><td>a</td></tr></table>";
    const rows = root.querySelectorAll("tr");
    const find = finder();
    expect(find.find("a").count).toBe(3);
    expect(rows[0]).toHaveAttribute("data-tovrel-find-now");
    expect(find.step(-1).at).toBe(2);
    expect(rows[2]).toHaveAttribute("data-tovrel-find-now");
    expect(rows[0]).not.toHaveAttribute("data-tovrel-find-now");
    expect(find.step(1).at).toBe(0);
    expect(find.find("").count).toBe(0);
    expect(root.querySelector("[data-tovrel-find-now]")).toBeNull();
  });

  it("collects at most 1,000 matches and reports 300 positions", () => {
    root.textContent = "x ".repeat(1_500);
    const result = finder().find("x");
    expect(result.count).toBe(1_000);
    expect(result.positions).toHaveLength(300);
  });

  it("keeps the current match on a refresh unless it is now past the end", () => {
    root.innerHTML = "<p>a</p><p>a</p><p>a</p>";
    const find = finder();
    find.find("a");
    find.step(1);
    find.step(1);
    root.lastElementChild!.remove();
    expect(find.refresh()).toMatchObject({ count: 2, at: 0 });
    root.insertAdjacentHTML("beforeend", "<p>a</p>");
    find.step(1);
    expect(find.refresh()).toMatchObject({ count: 3, at: 1 });
  });
});
