import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SignedInApp } from "./SignedInApp";
import { replaceLocation } from "../lib/navigation";
import { readAccounts } from "../lib/accounts";
import { setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";

vi.mock("../lib/navigation", () => ({ replaceLocation: vi.fn() }));

type Route = (url: string, init: RequestInit) => Response | Promise<Response>;
let requests: { url: string; auth: string | null }[];

function serve(route: Route) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = requestUrl(input);
      requests.push({ url, auth: new Headers(init.headers).get("Authorization") });
      return route(url, init);
    }),
  );
}

const user = { id: "u1", name: "Ada", email: "ada@example.test", language: "en-GB" };

beforeEach(() => {
  localStorage.clear();
  requests = [];
  setServerBase("http://svc.test");
  vi.stubGlobal("EventSource", FakeEventSource);
  vi.mocked(replaceLocation).mockClear();
  window.history.replaceState({}, "", "/home");
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TOVREL_HOST__;
});

describe("the signed-in gate", () => {
  it("redirects a browser without a session to the login page", async () => {
    window.history.replaceState({}, "", "/w/s?asset=a");
    serve(() => jsonResponse({}));
    render(<SignedInApp />);
    await waitFor(() => expect(replaceLocation).toHaveBeenCalledWith("/login?returnTo=%2Fw%2Fs%3Fasset%3Da"));
    expect(requests).toEqual([]);
  });

  it("clears a rejected token: the host shows sign-in, a browser redirects with the hand-back's error", async () => {
    setSessionToken("stale");
    serve(() => new Response('{"error":"unauthorized"}', { status: 401 }));
    window.__TOVREL_HOST__ = { invoke: vi.fn(() => Promise.resolve(null)) };
    const host = render(<SignedInApp />);
    expect(screen.getByLabelText("Loading")).toHaveClass("boot");
    await screen.findByRole("heading", { name: "Sign in." });
    expect(localStorage.getItem("tovrel.token")).toBeNull();
    host.unmount();

    delete window.__TOVREL_HOST__;
    window.history.replaceState({}, "", "/home?token=bad&error=expired");
    render(<SignedInApp />);
    await waitFor(() => expect(replaceLocation).toHaveBeenCalledWith("/login?error=expired"));
    expect(requests.at(-1)).toEqual({ url: "http://svc.test/auth/me", auth: "Bearer bad" });
    expect(localStorage.getItem("tovrel.token")).toBeNull();
  });

  it("signs in with a hand-back token, records the account and shows the user's worlds", async () => {
    window.history.replaceState({}, "", "/home?token=T&linked=1");
    serve((url) => {
      if (url.endsWith("/auth/me")) return jsonResponse(user);
      if (url.endsWith("/api/worlds")) return jsonResponse([{ id: "scn_w", name: "Studio", parent_id: null }]);
      if (url.endsWith("/api/me/arrivals")) return jsonResponse({ arrivals: [] });
      return new Response("{}", { status: 404 });
    });
    render(<SignedInApp />);
    const account = await screen.findByRole("button", { name: /Ada/ });
    expect(window.location.search).toBe("");
    await waitFor(() => expect(screen.getByRole("button", { name: /Switch world/ })).toBeEnabled());
    await userEvent.click(screen.getByRole("button", { name: /Switch world/ }));
    expect(await screen.findByRole("menu", { name: "Worlds" })).toHaveTextContent("Studio");
    expect(requests.find((r) => r.url.endsWith("/auth/me"))?.auth).toBe("Bearer T");
    expect(readAccounts()).toEqual([
      { server: "http://svc.test", userId: "u1", name: "Ada", email: "ada@example.test", token: "T" },
    ]);
    expect(localStorage.getItem("tovrel.canvas.language")).toBe("en");

    await userEvent.click(account);
    await userEvent.click(screen.getByRole("menuitem", { name: "Sign out" }));
    expect(localStorage.getItem("tovrel.token")).toBeNull();
    expect(readAccounts()).toEqual([]);
    await waitFor(() => expect(replaceLocation).toHaveBeenCalledWith("/login"));
  });

  it("resolves an item address before showing the client", async () => {
    setSessionToken("T");
    window.history.replaceState({}, "", "/ast_abc");
    serve((url) => {
      if (url.endsWith("/auth/me")) return jsonResponse(user);
      if (url.includes("/api/address")) return jsonResponse({ asset_id: "ast_abc", world_slug: "w", scene_slug: "s" });
      if (url.endsWith("/api/me/arrivals")) return jsonResponse({ arrivals: [] });
      return jsonResponse([]);
    });
    render(<SignedInApp />);
    await screen.findByRole("button", { name: /Ada/ });
    expect(window.location.pathname + window.location.search).toBe("/w/s?asset=ast_abc");
  });

  it("shows the blueprint page for a valid blueprint id", async () => {
    setSessionToken("T");
    window.history.replaceState({}, "", "/home?blueprint=crm-starter");
    serve(() => jsonResponse(user));
    render(<SignedInApp />);
    expect(await screen.findByRole("heading", { name: "Making this scene yours." })).toBeInTheDocument();
  });
});
