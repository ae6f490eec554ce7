/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { CONTENT_POLICY, CONTENT_POLICY_FILE, FRAME_SHELL_POLICY, FRAME_SHELL_POLICY_FILE } from "./src/lib/contentPolicy.ts";

export default defineConfig({
  plugins: [
    react(),
    tailwindcss(),
    // The policy travels with the build it was written for: the host embeds and serves this file.
    {
      name: "tovrel-content-policy",
      apply: "build",
      generateBundle() {
        this.emitFile({ type: "asset", fileName: CONTENT_POLICY_FILE, source: CONTENT_POLICY });
        this.emitFile({ type: "asset", fileName: FRAME_SHELL_POLICY_FILE, source: FRAME_SHELL_POLICY });
      },
    },
  ],
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "dev-service/**/*.test.ts", "scripts/**/*.test.ts"],
    setupFiles: ["src/test-setup.ts"],
    // Component tests render whole screens in jsdom; on a loaded machine a few take seconds,
    // which is no fault of the code under test.
    testTimeout: 30_000,
    // A file's afterEach runs after Testing Library's clean-up (src/test-setup.ts), so a screen is
    // unmounted, and any effect it still had to run has run, before the file puts its fakes back.
    sequence: { hooks: "list" },
  },
});
