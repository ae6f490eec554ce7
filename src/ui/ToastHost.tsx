import type { ReactNode } from "react";

// Placeholder: the toast host comes with the UI kit; it passes its children through.
export function ToastHost({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
