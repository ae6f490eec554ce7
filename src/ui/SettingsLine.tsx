import type { ReactNode } from "react";

/** One settings row: an optional lead, a title with an optional smaller line, and a control at the end. */
export function SettingsLine({ title, sub, lead, children }: { title: ReactNode; sub?: ReactNode; lead?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-line">
      {lead ? <span className="settings-line-lead">{lead}</span> : null}
      <span className="settings-line-text">
        <span className="settings-line-title">{title}</span>
        {sub ? <span className="settings-line-sub">{sub}</span> : null}
      </span>
      {children ? <span className="settings-line-control">{children}</span> : null}
    </div>
  );
}

export function SettingsSwitch({
  title,
  sub,
  value,
  onChange,
  disabled,
}: {
  title: string;
  sub?: ReactNode;
  value: boolean;
  onChange: (value: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <SettingsLine title={title} sub={sub}>
      <button
        type="button"
        role="switch"
        aria-checked={value}
        aria-label={title}
        disabled={disabled}
        className={value ? "config-switch on" : "config-switch"}
        onClick={() => onChange(!value)}
      >
        <span className="config-switch-knob" aria-hidden="true" />
      </button>
    </SettingsLine>
  );
}
