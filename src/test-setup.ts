import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Without Vitest's globals Testing Library cannot register its own clean-up: unmount what each
// test rendered so no component outlives its test.
afterEach(() => cleanup());

// findBy… and waitFor give up after 1 s by default, which a whole screen can take to render on a
// loaded machine; a real hang still fails, within the per-test limit.
configure({ asyncUtilTimeout: 5000 });
