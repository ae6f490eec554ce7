import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ConfigFieldInput } from "./ConfigFieldInput";
import { initialFieldValues, isFieldVisible, type ConfigField } from "./configFields";

type Extra = Omit<Partial<ConfigField>, "type"> & { type?: Record<string, unknown> };
const field = (id: string, kind: string, extra: Extra = {}): ConfigField => {
  const { type, ...rest } = extra;
  return { id, label: id.toUpperCase(), type: { kind, ...type }, ...rest };
};

describe("isFieldVisible", () => {
  const dependent = field("branch", "text", { visibleWhen: { field: "private", value: "true" } });
  it.each([
    ["no rule", field("plain", "text"), {}, true],
    ["boolean on", dependent, { private: true }, true],
    ["boolean off", dependent, { private: false }, false],
    ["never touched", dependent, {}, false],
    ["text equal", field("x", "text", { visibleWhen: { field: "mode", value: "fast" } }), { mode: "fast" }, true],
    ["number compared as text", field("x", "text", { visibleWhen: { field: "n", value: "3" } }), { n: 3 }, true],
    ["empty matches missing", field("x", "text", { visibleWhen: { field: "n", value: "" } }), {}, true],
  ])("%s", (_name, def, values, shown) => {
    expect(isFieldVisible(def, values)).toBe(shown);
  });
});

describe("initialFieldValues", () => {
  it("takes defaults, false for switches and leaves the rest absent", () => {
    expect(
      initialFieldValues([
        field("a", "text", { defaultValue: "main" }),
        field("b", "boolean"),
        field("c", "boolean", { defaultValue: true }),
        field("d", "select", { defaultValue: null }),
        field("e", "number", { defaultValue: 0 }),
        field("f", "secret"),
      ]),
    ).toEqual({ a: "main", b: false, c: true, e: 0 });
  });
});

describe("ConfigFieldInput", () => {
  const draw = (def: ConfigField, value: unknown) => {
    const onChange = vi.fn();
    render(<ConfigFieldInput def={def} value={value} onChange={onChange} />);
    return onChange;
  };

  it.each([
    ["text", field("t", "text"), "a", "b", "b"],
    ["unknown kind behaves as text", field("t", "colour_wheel"), "", "red", "red"],
    ["url", field("t", "url"), "", "https://x.test", "https://x.test"],
    ["secret", field("t", "secret"), "", "s3cret", "s3cret"],
    ["limited kind", field("t", "code"), "", "x = 1", "x = 1"],
    ["number", field("t", "number", { type: { min: 1, max: 9 } }), 4, "7", 7],
    ["number emptied gives null", field("t", "number"), 4, "", null],
  ])("%s produces its value", (_name, def, value, typed, produced) => {
    const onChange = draw(def, value);
    fireEvent.change(screen.getByLabelText(/^T/), { target: { value: typed } });
    expect(onChange).toHaveBeenCalledWith(produced);
  });

  it("draws inputs with their attributes", () => {
    render(
      <>
        <ConfigFieldInput def={field("pw", "secret", { type: { placeholder: "token" }, required: true })} value={undefined} onChange={() => {}} />
        <ConfigFieldInput def={field("code", "code", { required: true })} value={null} onChange={() => {}} />
        <ConfigFieldInput def={field("n", "number", { type: { min: 1, max: 9 } })} value={3} onChange={() => {}} />
      </>,
    );
    const secret = screen.getByLabelText("PW *");
    expect(secret).toHaveAttribute("type", "password");
    expect(secret).toHaveAttribute("autocomplete", "new-password");
    expect(secret).toHaveAttribute("placeholder", "token");
    expect(secret).toHaveValue("");
    const code = screen.getByLabelText("CODE");
    expect(code).toHaveAttribute("placeholder", "(code field — limited support)");
    expect(code).toHaveAttribute("autocomplete", "off");
    expect(code).toHaveAttribute("spellcheck", "false");
    const number = screen.getByLabelText("N");
    expect(number).toHaveAttribute("min", "1");
    expect(number).toHaveValue(3);
  });

  it("flips a switch", () => {
    const onChange = draw(field("on", "boolean"), true);
    const toggle = screen.getByRole("switch");
    expect(toggle).toHaveAttribute("aria-checked", "true");
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(false);
  });

  it.each([
    ["without a default offers Select… first", undefined, ["Select…", "Main", "Dev"]],
    ["with a default offers only the options", "main", ["Main", "Dev"]],
  ])("a select %s", (_name, defaultValue, labels) => {
    const onChange = draw(
      field("s", "select", { defaultValue, type: { options: [{ value: "main", label: "Main" }, { value: "dev", label: "Dev" }] } }),
      "dev",
    );
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(labels);
    if (defaultValue === undefined) {
      fireEvent.change(screen.getByLabelText("S"), { target: { value: "" } });
      expect(onChange).toHaveBeenCalledWith("");
    }
  });

  it("draws nothing for a provider glyph without a provider and a glyph with one", () => {
    const { container, rerender } = render(<ConfigFieldInput def={field("g", "provider_icon")} value={null} onChange={() => {}} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ConfigFieldInput def={field("g", "provider_icon")} value={null} onChange={() => {}} provider={{ id: "gh", name: "GitHub" }} />);
    expect(container.textContent).toBe("G");
    expect((container.firstChild as HTMLElement).style.width).toBe("56px");
  });

  it("puts # in front of an icon colour and ignores one that is not hex", () => {
    const { container, rerender } = render(<ConfigFieldInput def={field("i", "icon", { type: { symbol: "doc", color: "ff0000" } })} value={null} onChange={() => {}} />);
    expect((container.firstChild as HTMLElement).style.color).toBe("rgb(255, 0, 0)");
    rerender(<ConfigFieldInput def={field("i", "icon", { type: { symbol: "doc", color: "red;background:url(x)" } })} value={null} onChange={() => {}} />);
    expect((container.firstChild as HTMLElement).style.color).toBe("var(--color-accent)");
  });
});
