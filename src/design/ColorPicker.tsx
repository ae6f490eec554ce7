import { useRef, useState, type PointerEvent } from "react";
import { hexToHsv, hsvToHex, type Hsv } from "./colour";

const clamp01 = (n: number) => Math.min(1, Math.max(0, n));

export function ColorPicker({ value, onChange }: { value: string; onChange: (hex: string) => void }) {
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(value) ?? { hue: 0, saturation: 0, value: 0 });
  const [field, setField] = useState(value);
  const lastReported = useRef(value);

  // A value from outside that is not our own last report resets the picker.
  if (value.toLowerCase() !== lastReported.current.toLowerCase()) {
    lastReported.current = value;
    setHsv(hexToHsv(value) ?? hsv);
    setField(value);
  }

  const report = (next: Hsv, text?: string) => {
    const hex = hsvToHex(next);
    setHsv(next);
    setField(text ?? hex);
    lastReported.current = hex;
    onChange(hex);
  };

  // The plane and the strip capture the pointer, so a drag keeps working outside them.
  const tracking = {
    onPointerDown(event: PointerEvent<HTMLDivElement>) {
      event.currentTarget.setPointerCapture?.(event.pointerId);
      move(event);
    },
    onPointerMove(event: PointerEvent<HTMLDivElement>) {
      if (event.currentTarget.hasPointerCapture?.(event.pointerId)) move(event);
    },
  };
  function move(event: PointerEvent<HTMLDivElement>) {
    const box = event.currentTarget.getBoundingClientRect();
    const x = clamp01((event.clientX - box.left) / (box.width || 1));
    const y = clamp01((event.clientY - box.top) / (box.height || 1));
    if (event.currentTarget.dataset.part === "plane") report({ ...hsv, saturation: x, value: 1 - y });
    else report({ ...hsv, hue: x * 359.9 });
  }

  return (
    <div className="color-picker">
      <div
        className="color-picker-plane"
        data-part="plane"
        role="presentation"
        style={{ background: `hsl(${hsv.hue} 100% 50%)` }}
        {...tracking}
      >
        <span
          className="color-picker-knob"
          style={{ left: `${hsv.saturation * 100}%`, top: `${(1 - hsv.value) * 100}%` }}
        />
      </div>
      <div className="color-picker-hue" data-part="hue" role="presentation" {...tracking}>
        <span className="color-picker-knob" style={{ left: `${(hsv.hue / 359.9) * 100}%` }} />
      </div>
      <label className="color-picker-hex">
        Hex
        <input
          value={field}
          spellCheck={false}
          onChange={(event) => {
            const text = event.target.value;
            setField(text);
            const next = /^#[0-9a-f]{6}$/i.test(text.trim()) ? hexToHsv(text) : null;
            if (next) report(next, text);
          }}
        />
      </label>
    </div>
  );
}
