import { afterEach, describe, expect, it, vi } from "vitest";
import { apiFetch, postForm } from "./apiFetch";
import { liveFetch } from "./liveFetch";
import { getSessionToken, markDemoSession } from "./server";

afterEach(() => vi.unstubAllGlobals());

describe("the demo's fence", () => {
  it("every service call fails at once with the demo's text and sends nothing", async () => {
    localStorage.setItem("tovrel.token", "tok_real");
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    markDemoSession();
    await expect(apiFetch("/api/worlds", { auth: true })).rejects.toThrow("Not available in the demo.");
    await expect(postForm("/api/transcribe", new FormData())).rejects.toThrow("Not available in the demo.");
    await expect(liveFetch("/api/worlds")).rejects.toThrow("Not available in the demo.");
    expect(fetch).not.toHaveBeenCalled();
    expect(getSessionToken()).toBeNull();
  });
});
