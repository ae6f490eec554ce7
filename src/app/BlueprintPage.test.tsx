import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { replaceLocation } from "../lib/navigation";
import { setServerBase, setSessionToken } from "../lib/server";
import { jsonResponse } from "../lib/testSupport";
import { BlueprintPage } from "./BlueprintPage";

vi.mock("../lib/navigation", () => ({ replaceLocation: vi.fn(), openLocation: vi.fn() }));

describe("BlueprintPage", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    setServerBase("http://svc.test");
    setSessionToken("tok");
    vi.mocked(replaceLocation).mockClear();
  });
  afterEach(() => vi.unstubAllGlobals());

  it("retries a bad answer with the same request id, then opens the copy", async () => {
    const bodies: { requestId: string }[] = [];
    const paths = ["/w/s/x", "/acme/crm-copy"];
    vi.stubGlobal("fetch", (_url: string, init: RequestInit) => {
      bodies.push(JSON.parse(init.body as string) as { requestId: string });
      return Promise.resolve(jsonResponse({ path: paths.shift() }));
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<BlueprintPage id="crm" userId="u1" />);
    expect(screen.getByRole("heading")).toHaveTextContent("Making this scene yours.");
    await screen.findByText("Let’s try that again.");
    expect(screen.getByRole("link", { name: "Back to the example" })).toHaveAttribute("href", "/blueprints/crm");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(replaceLocation).toHaveBeenCalledWith("/acme/crm-copy"));
    expect(bodies).toHaveLength(2);
    expect(bodies[1].requestId).toBe(bodies[0].requestId);
    expect(sessionStorage.getItem("tovrel.blueprint-attempt:u1:crm")).toBeNull();
  });

  it("makes one request for two pages of the same copy", async () => {
    const fetchSpy = vi.fn(() => Promise.resolve(jsonResponse({ path: "/acme/crm" })));
    vi.stubGlobal("fetch", fetchSpy);
    render(
      <>
        <BlueprintPage id="crm" userId="u9" />
        <BlueprintPage id="crm" userId="u9" />
      </>,
    );
    await waitFor(() => expect(replaceLocation).toHaveBeenCalledTimes(2));
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });
});
