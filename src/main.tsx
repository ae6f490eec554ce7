import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { initAppearance } from "./lib/appearance";
import { ErrorBoundary } from "./app/ErrorBoundary";
import "katex/dist/katex.min.css";
import "./styles.css";

initAppearance();
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ErrorBoundary>
      <AppRoot />
    </ErrorBoundary>
  </StrictMode>,
);
