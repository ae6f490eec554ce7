import type { ReactNode } from "react";

// Placeholder: the context-menu provider comes with the UI kit; it passes its children through.
export function ContextMenuProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
