import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ColorPicker } from "./ColorPicker";

function Harness({ start, onChange }: { start: string; onChange: (hex: string) => void }) {
  const [value, setValue] = useState(start);
  return (
    <>
      <ColorPicker
        value={value}
        onChange={(hex) => {
          setValue(hex);
          onChange(hex);
        }}
      />
      <button onClick={() => setValue("#00ff00")}>outside</button>
    </>
  );
}

const hex = () => screen.getByLabelText<HTMLInputElement>("Hex");
const plane = (container: HTMLElement) => container.querySelector(".color-picker-plane") as HTMLElement;

describe("ColorPicker", () => {
  it("keeps a partial hex as typed and takes a whole one in lower case", () => {
    const onChange = vi.fn();
    const { container } = render(<Harness start="#315fc5" onChange={onChange} />);
    fireEvent.change(hex(), { target: { value: "#12345" } });
    expect(hex().value).toBe("#12345");
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.change(hex(), { target: { value: "#ABCDEF" } });
    expect(onChange).toHaveBeenLastCalledWith("#abcdef");
    expect(hex().value).toBe("#ABCDEF");
    expect(plane(container).style.background).toBe("rgb(0, 128, 255)");
  });

  it("sets saturation and value from where the plane is pressed, held within it", () => {
    const onChange = vi.fn();
    const { container } = render(<Harness start="#ff0000" onChange={onChange} />);
    const area = plane(container);
    area.getBoundingClientRect = () => ({ left: 0, top: 0, width: 100, height: 100 }) as DOMRect;
    fireEvent.pointerDown(area, { clientX: 50, clientY: 0, pointerId: 1 });
    expect(onChange).toHaveBeenLastCalledWith("#ff8080");
    fireEvent.pointerDown(area, { clientX: 500, clientY: -40, pointerId: 1 });
    expect(onChange).toHaveBeenLastCalledWith("#ff0000");
    expect(hex().value).toBe("#ff0000");
  });

  it("resets to a new value from outside", () => {
    render(<Harness start="#315fc5" onChange={() => undefined} />);
    fireEvent.change(hex(), { target: { value: "#12" } });
    fireEvent.click(screen.getByText("outside"));
    expect(hex().value).toBe("#00ff00");
  });
});
