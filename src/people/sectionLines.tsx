import type { ReactNode } from "react";

// The settings rows these sections are drawn with.
export function Line({ title, sub, children }: { title: ReactNode; sub?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-line">
      <div className="settings-line-text">
        <div className="settings-line-title">{title}</div>
        {sub ? <div className="settings-line-sub">{sub}</div> : null}
      </div>
      {children ? <div className="settings-line-control">{children}</div> : null}
    </div>
  );
}

export function Switch({ title, sub, value, onChange, disabled }: { title: string; sub?: ReactNode; value: boolean; onChange: (value: boolean) => void; disabled?: boolean }) {
  return (
    <Line title={title} sub={sub}>
      <button type="button" role="switch" aria-checked={value} aria-label={title} className="settings-switch" disabled={disabled} onClick={() => onChange(!value)} />
    </Line>
  );
}
