import type { ReactNode } from "react";

/** A section of the scene page labelled with its name and how many things it holds. */
export function CountedSection({ label, count, children }: { label: string; count: number; children: ReactNode }) {
  return (
    <section className="canvas-section">
      <div className="section-label">
        {label} <b className="section-meta">{count}</b>
      </div>
      {children}
    </section>
  );
}
