import { describe, expect, it } from "vitest";
import { providerLogoUrl } from "./ProviderGlyph";

describe("providerLogoUrl", () => {
  it.each([
    ["https://cdn.example.com/slack.png", "https://api.tovrel.test", "https://cdn.example.com/slack.png"],
    ["HTTP://cdn.example.com/slack.png", "https://api.tovrel.test", "HTTP://cdn.example.com/slack.png"],
    ["//cdn.example.com/slack.png", "https://api.tovrel.test", "https://cdn.example.com/slack.png"],
    ["//cdn.example.com/slack.png", "http://127.0.0.1:8787", "http://cdn.example.com/slack.png"],
    ["/logos/slack.png", "https://api.tovrel.test", "https://api.tovrel.test/logos/slack.png"],
    ["logos/slack.png", "https://api.tovrel.test", "https://api.tovrel.test/logos/slack.png"],
  ])("%s on %s loads from %s", (logo, base, want) => {
    expect(providerLogoUrl(logo, base)).toBe(want);
  });
});
