import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Icon, SceneIcon } from "./Icon";

describe("Icon", () => {
  it("draws a known name on the 24-unit box with the line style, hidden from readers by default", () => {
    const { container } = render(<Icon name="Star.Fill" size={20} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("width")).toBe("20");
    expect(svg.getAttribute("stroke-width")).toBe("1.8");
    expect(svg.getAttribute("fill")).toBe("none");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.querySelector("path")).not.toBeNull();
  });

  it("draws the four-square grid for an unknown name", () => {
    const { container } = render(<Icon name="rocket" />);
    const squares = [...container.querySelectorAll("rect")].map((r) => `${r.getAttribute("x")},${r.getAttribute("y")}`);
    expect(squares).toEqual(["4,4", "14,4", "4,14", "14,14"]);
  });
});

describe("SceneIcon", () => {
  it("shows a drawn icon as a mask of its url and ignores any other url", () => {
    const drawn = "https://cdn.example.com/icons/drawn/0123456789abcdef.svg";
    const { container, rerender } = render(<SceneIcon name="house" url={drawn} size={14} className="x" />);
    const span = container.querySelector("span.scene-icon-drawn.x") as HTMLElement;
    expect(span.style.width).toBe("14px");
    expect(span.getAttribute("style")).toContain(drawn);
    expect(container.querySelector("svg")).toBeNull();

    rerender(<SceneIcon name="house" url="https://evil.example.com/x.svg" />);
    expect(container.querySelector("span")).toBeNull();
    expect(container.querySelector("svg path")).not.toBeNull();
  });
});
