import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { initAppearance } from "./lib/appearance";
import { guardFollowedLinks } from "./lib/contentAddress";
import { ErrorBoundary } from "./app/ErrorBoundary";
import "katex/dist/katex.min.css";
import "./styles.css";

initAppearance();
guardFollowedLinks(document);
const root = createRoot(document.getElementById("root")!);
// The benchmark build also serves the search benchmark's page; other builds never load it.
if (import.meta.env.VITE_TOVREL_BENCH && new URLSearchParams(window.location.search).get("bench") === "search") {
  void import("./search/SearchBenchPage").then(({ mountSearchBench }) => mountSearchBench(root));
} else {
  root.render(
    <StrictMode>
      <ErrorBoundary>
        <AppRoot />
      </ErrorBoundary>
    </StrictMode>,
  );
}
