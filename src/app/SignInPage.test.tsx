import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { openLocation } from "../lib/navigation";
import { DEFAULT_SERVER, getServerBase, getSessionToken, setServerBase } from "../lib/server";
import { SignInPage } from "./SignInPage";
import { jsonResponse, requestUrl, scriptedFetch } from "../lib/testSupport";

vi.mock("../lib/navigation", () => ({ openLocation: vi.fn() }));

type HostCall = { name: string; args: Record<string, unknown> | undefined };
let hostCalls: HostCall[];
let requests: { url: string; init: RequestInit }[];

/** A host bridge that records its calls; each test says how `oauth_login` answers. */
function fakeHost(oauth: (args: Record<string, unknown> | undefined) => Promise<unknown>) {
  window.__TOVREL_HOST__ = {
    invoke: (name, args) => {
      hostCalls.push({ name, args });
      return name === "oauth_login" ? oauth(args) : Promise.resolve(null);
    },
  };
}

/** Every server answers its configuration from `configs` (a 500 when missing); /dev/login by `devLogin`. */
function serve(configs: Record<string, object>, devLogin: () => Response = () => jsonResponse({ token: "dev_T" })) {
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = requestUrl(input);
      requests.push({ url, init });
      if (url.endsWith("/dev/login")) return Promise.resolve(devLogin());
      const config = configs[url.replace(/\/api\/config$/, "")];
      return Promise.resolve(config ? jsonResponse(config) : new Response("{}", { status: 500 }));
    }),
  );
}

const buttonNames = () => screen.getAllByRole("button").map((button) => button.textContent);

beforeEach(() => {
  localStorage.clear();
  hostCalls = [];
  requests = [];
  vi.mocked(openLocation).mockClear();
  window.history.replaceState({}, "", "/home");
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__TOVREL_HOST__;
});

describe("the sign-in page offers what the server's configuration allows", () => {
  it("shows only the providers the server turns on, with no divider when e-mail is off", async () => {
    setServerBase("https://svc.test");
    serve({ "https://svc.test": { googleSignIn: true, emailSignIn: false, passwordSignIn: false } });
    fakeHost(() => Promise.resolve("T"));
    render(<SignInPage onAuthed={() => undefined} />);

    expect(await screen.findByRole("button", { name: "Continue with Google" })).toBeInTheDocument();
    expect(buttonNames()).toEqual(["Continue with Google"]);
    expect(screen.queryByText("or")).toBeNull();
    expect(screen.getByRole("heading", { name: "Sign in." })).toBeInTheDocument();
    expect(screen.getByAltText("Tovrel")).toHaveClass("signin-flame");
    expect(requests.map((r) => r.url)).toEqual(["https://svc.test/api/config"]);
    expect(new Headers(requests[0].init.headers).get("Authorization")).toBeNull();
  });

  it("falls back to e-mail and open sign-up when the configuration cannot be read", async () => {
    setServerBase("https://down.test");
    serve({});
    render(<SignInPage onAuthed={() => undefined} />);
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(buttonNames()).toEqual(["Continue with email"]);
    expect(screen.getByText("New to Tovrel? Any of these creates your account.")).toBeInTheDocument();
  });

  it("lists every provider in order, the divider, e-mail and the invitation note", async () => {
    setServerBase("https://svc.test");
    serve({
      "https://svc.test": {
        githubSignIn: true,
        microsoftSignIn: true,
        googleSignIn: true,
        appleWebSignIn: true,
        tovrelSignIn: true,
        openSignUp: false,
      },
    });
    render(<SignInPage onAuthed={() => undefined} />);
    await screen.findByRole("button", { name: "Continue with GitHub" });
    expect(buttonNames()).toEqual([
      "Continue with Tovrel",
      "Continue with Apple",
      "Continue with Google",
      "Continue with Microsoft",
      "Continue with GitHub",
      "Continue with email",
    ]);
    expect(screen.getByText("or")).toBeInTheDocument();
    expect(screen.getByText("Accounts on this server are by invitation.")).toBeInTheDocument();
  });
});

describe("signing in through the host", () => {
  it("calls oauth_login with the server and method, stores the token and runs the check", async () => {
    setServerBase("https://svc.test");
    serve({ "https://svc.test": { googleSignIn: true } });
    fakeHost(() => Promise.resolve("tok_123"));
    const onAuthed = vi.fn();
    render(<SignInPage onAuthed={onAuthed} />);

    await userEvent.click(await screen.findByRole("button", { name: "Continue with Google" }));
    await waitFor(() => expect(onAuthed).toHaveBeenCalledTimes(1));
    expect(hostCalls).toEqual([{ name: "oauth_login", args: { server: "https://svc.test", provider: "google" } }]);
    expect(getSessionToken()).toBe("tok_123");

    await userEvent.click(screen.getByRole("button", { name: "Continue with email" }));
    expect(hostCalls.at(-1)).toEqual({ name: "oauth_login", args: { server: "https://svc.test", provider: "email" } });
  });

  it("disables every sign-in button while an attempt runs and shows the host's error unchanged", async () => {
    setServerBase("http://127.0.0.1:8787");
    serve({ "http://127.0.0.1:8787": { githubSignIn: true } });
    let fail!: (text: string) => void;
    fakeHost(() => new Promise((_resolve, reject) => (fail = reject)));
    render(<SignInPage onAuthed={() => undefined} />);

    await userEvent.click(await screen.findByRole("button", { name: "Continue with GitHub" }));
    for (const name of ["Continue with GitHub", "Continue with email", "Dev sign-in (localhost)"]) {
      expect(screen.getByRole("button", { name })).toBeDisabled();
    }
    const text = "could not bind 127.0.0.1:19285 (Address already in use (os error 98))";
    await act(() => Promise.resolve(fail(text)));
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(screen.getByRole("alert")).toHaveClass("signin-error");
    expect(screen.getByRole("button", { name: "Continue with GitHub" })).toBeEnabled();
    expect(getSessionToken()).toBeNull();
  });

  it("can be used again when the check after sign-in leaves the page shown", async () => {
    setServerBase("https://svc.test");
    serve({});
    fakeHost(() => Promise.resolve("refused"));
    let settle!: () => void;
    const onAuthed = vi.fn(() => new Promise<void>((resolve) => (settle = resolve)));
    render(<SignInPage onAuthed={onAuthed} />);

    await userEvent.click(screen.getByRole("button", { name: "Continue with email" }));
    await waitFor(() => expect(onAuthed).toHaveBeenCalled());
    expect(screen.getByRole("button", { name: "Continue with email" })).toBeDisabled();
    await act(() => Promise.resolve(settle()));
    expect(screen.getByRole("button", { name: "Continue with email" })).toBeEnabled();
  });

  it("in a browser goes to the service's own sign-in page instead", async () => {
    setServerBase("https://svc.test");
    serve({});
    render(<SignInPage onAuthed={() => undefined} />);
    await userEvent.click(screen.getByRole("button", { name: "Continue with email" }));
    expect(openLocation).toHaveBeenCalledWith("https://svc.test/login?");
    expect(hostCalls).toEqual([]);
  });
});

describe("the developer sign-in", () => {
  it("signs in on a local server with a plain POST and runs the check", async () => {
    setServerBase("http://127.0.0.1:8787");
    serve({});
    const onAuthed = vi.fn();
    render(<SignInPage onAuthed={onAuthed} />);

    await userEvent.click(screen.getByRole("button", { name: "Dev sign-in (localhost)" }));
    await waitFor(() => expect(onAuthed).toHaveBeenCalledTimes(1));
    expect(getSessionToken()).toBe("dev_T");
    const login = requests.find((r) => r.url === "http://127.0.0.1:8787/dev/login")!;
    expect(login.init.method).toBe("POST");
    expect(login.init.body).toBeUndefined();
    expect(login.init.headers).toBeUndefined();
    expect(screen.getByRole("button", { name: "Dev sign-in (localhost)" })).toBeEnabled();
  });

  it("shows the service's refusal after 'Dev login: '", async () => {
    setServerBase("http://localhost:8787");
    serve({}, () => jsonResponse({ error: "not found" }, { status: 404 }));
    const onAuthed = vi.fn();
    render(<SignInPage onAuthed={onAuthed} />);
    await userEvent.click(screen.getByRole("button", { name: "Dev sign-in (localhost)" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Dev login: not found");
    expect(onAuthed).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Dev sign-in (localhost)" })).toBeEnabled();
  });

  it("is not offered for a server elsewhere", async () => {
    setServerBase("https://svc.test");
    serve({});
    render(<SignInPage onAuthed={() => undefined} />);
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(screen.queryByRole("button", { name: "Dev sign-in (localhost)" })).toBeNull();
  });
});

describe("the server field", () => {
  it("is behind a link on the cloud server; each typed address asks for its own options", async () => {
    const { fetch, calls } = scriptedFetch();
    vi.stubGlobal("fetch", fetch);
    fakeHost(() => Promise.resolve("T"));
    render(<SignInPage onAuthed={() => undefined} />);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByText("Tovrel Cloud")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Self-hosted? Change server" }));
    const field = screen.getByRole("textbox", { name: "Server URL" });
    expect(field).toHaveValue(DEFAULT_SERVER);
    expect(field).toHaveAttribute("spellcheck", "false");
    expect(field).toHaveAttribute("autocomplete", "off");

    await userEvent.clear(field);
    await userEvent.type(field, "http://a.test");
    const older = calls.find((call) => call.url === "http://a.tes/api/config")!;
    const newer = calls.find((call) => call.url === "http://a.test/api/config")!;
    newer.resolve(jsonResponse({ microsoftSignIn: true }));
    await screen.findByRole("button", { name: "Continue with Microsoft" });
    older.resolve(jsonResponse({ appleWebSignIn: true }));
    await act(() => Promise.resolve(undefined));
    expect(screen.queryByRole("button", { name: "Continue with Apple" })).toBeNull();

    expect(getServerBase()).toBe(DEFAULT_SERVER);
    await userEvent.tab();
    expect(getServerBase()).toBe("http://a.test");
    expect(screen.getByText("a.test")).toBeInTheDocument();
  });

  /** A page on a self-hosted server whose field now holds `text`. */
  async function typeServer(text: string) {
    setServerBase("https://svc.test");
    serve({});
    fakeHost(() => Promise.resolve("T"));
    render(<SignInPage onAuthed={() => undefined} />);
    const field = screen.getByRole("textbox", { name: "Server URL" });
    await userEvent.clear(field);
    await userEvent.type(field, text);
  }

  it("commits the typed server at the start of a sign-in", async () => {
    await typeServer("https://own.test/");
    await userEvent.click(screen.getByRole("button", { name: "Continue with email" }));
    expect(hostCalls).toEqual([{ name: "oauth_login", args: { server: "https://own.test", provider: "email" } }]);
  });

  it.each(["javascript:alert(document.cookie)", "file:///etc/passwd", "own.test"])(
    "refuses %s as the server: nothing stored, fetched or opened",
    async (text) => {
      await typeServer(text);
      await userEvent.tab();
      expect(getServerBase()).toBe("https://svc.test");

      await userEvent.click(screen.getByRole("button", { name: "Continue with email" }));
      expect(screen.getByRole("alert")).toHaveTextContent("Server URL must begin with http:// or https://");
      expect(hostCalls).toEqual([]);
      expect(getServerBase()).toBe("https://svc.test");
      expect(requests.every((r) => r.url.startsWith("http"))).toBe(true);
      expect(screen.getByRole("button", { name: "Continue with email" })).toBeEnabled();
    },
  );
});
