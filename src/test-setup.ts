import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// Without Vitest's globals Testing Library cannot register its own clean-up: unmount what each
// test rendered so no component outlives its test.
afterEach(() => cleanup());
