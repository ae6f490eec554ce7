import { useEffect, useState } from "react";

const CONFIRM_MS = 3000;

/** A button that acts only on a second press within `armedMs` (3 seconds); its label says what will happen. */
export function ConfirmButton({
  label,
  confirmLabel,
  onConfirm,
  className = "settings-button",
  disabled,
  armedMs = CONFIRM_MS,
}: {
  label: string;
  confirmLabel: string;
  onConfirm: () => void;
  className?: string;
  disabled?: boolean;
  armedMs?: number;
}) {
  const [armed, setArmed] = useState(false);
  useEffect(() => {
    if (!armed) return;
    const timer = setTimeout(() => setArmed(false), armedMs);
    return () => clearTimeout(timer);
  }, [armed, armedMs]);
  return (
    <button
      type="button"
      className={armed ? `${className} danger` : className}
      disabled={disabled}
      onClick={() => {
        if (!armed) {
          setArmed(true);
          return;
        }
        setArmed(false);
        onConfirm();
      }}
    >
      {armed ? confirmLabel : label}
    </button>
  );
}
