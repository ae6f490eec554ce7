// Type-aware lint over the web client, dev-service and the flows. Formatting is not linted.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  { ignores: ["dist/", "build/", "node_modules/", "desktop/", "public/"] },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
      globals: { ...globals.browser, ...globals.node },
    },
    plugins: { "react-hooks": { rules: reactHooks.rules } },
    rules: {
      // A leading underscore marks a parameter a stand-in or a fake takes only for its signature,
      // as tsc's noUnusedParameters already allows.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    // The client's own requests go through serviceFetch, which holds the demo's fence.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}", "src/**/*.bench.{ts,tsx}", "src/lib/testSupport.ts", "src/test-setup.ts"],
    rules: {
      "no-restricted-globals": [
        "error",
        { name: "fetch", message: "Send requests with serviceFetch from lib/server." },
        { name: "XMLHttpRequest", message: "Send requests with serviceFetch from lib/server." },
      ],
    },
  },
);
