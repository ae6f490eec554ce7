import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatApiContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { CredentialCard } from "./CredentialCard";

const BASE = "https://svc.example";
const request = (input: Record<string, unknown> = {}, extra: Partial<ToolCall> = {}): ToolCall => ({
  id: "call_cred",
  name: "request_credentials",
  status: "suspended",
  input: { collect_token: "req_tok1", why: "To read your repos", ...input },
  card: { as: "sign_in" },
  ...extra,
});
const secretForm = { kind: "secret", title: "API key", why: "", audience: "shared", fields: [{ key: "value", label: "API key", hidden: true, required: true }] };
const accountForm = { kind: "account", title: "Slack account", why: "", provider: "Slack", fields: [] };

let fetchMock: ReturnType<typeof vi.fn<typeof fetch>>;
let onRefresh: ReturnType<typeof vi.fn<() => void>>;
beforeEach(() => {
  fetchMock = vi.fn<typeof fetch>();
  onRefresh = vi.fn<() => void>();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

function answers(...responses: (Response | Error)[]) {
  for (const response of responses) {
    if (response instanceof Error) fetchMock.mockRejectedValueOnce(response);
    else fetchMock.mockResolvedValueOnce(response);
  }
}

const draw = (call: ToolCall, onReject?: (id: string) => void, withApi = true) =>
  render(
    withApi ? (
      <ChatApiContext.Provider value={{ baseUrl: BASE, authToken: "sess_1", onRefresh }}>
        <CredentialCard call={call} onReject={onReject} />
      </ChatApiContext.Provider>
    ) : (
      <CredentialCard call={call} onReject={onReject} />
    ),
  );

const secretBox = () => screen.getByLabelText<HTMLInputElement>("API key");

describe("CredentialCard loading", () => {
  it("loads the request once with the session's bearer, then shows masked fields without names", async () => {
    answers(jsonResponse({ forms: [secretForm], scene: { name: "Launch" } }));
    const { container, rerender } = draw(request());
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    expect(await screen.findByLabelText("API key")).toHaveAttribute("type", "password");
    rerender(
      <ChatApiContext.Provider value={{ baseUrl: BASE, authToken: "sess_1", onRefresh }}>
        <CredentialCard call={request()} />
      </ChatApiContext.Provider>,
    );
    expect(fetchMock).toHaveBeenCalledTimes(1);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${BASE}/api/credential-requests/req_tok1`);
    expect(init?.headers).toEqual({ Authorization: "Bearer sess_1" });
    const box = secretBox();
    expect(box).toHaveAttribute("autocomplete", "new-password");
    expect(box).toHaveAttribute("spellcheck", "false");
    expect(box).not.toHaveAttribute("name");
    expect(container.querySelector("form")).toBeNull();
    expect(screen.getByText("Saved to Launch, for everyone here.")).toBeInTheDocument();
    expect(screen.getByText("To read your repos")).toBeInTheDocument();
  });

  it.each<[string, Response | Error, string]>([
    ["an error answer with its text", jsonResponse({ error: "Request expired." }, { status: 410 }), "Request expired."],
    ["an error answer without one", jsonResponse({}, { status: 500 }), "Could not load this request."],
    ["an unreadable answer", new Response("<html>", { status: 200 }), "Could not load this request."],
    ["no answer at all", new TypeError("offline"), "Could not load this request."],
  ])("%s", async (_name, response, shown) => {
    answers(response);
    draw(request());
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("a request already filled settles at once and refreshes the conversation", async () => {
    answers(jsonResponse({ status: "filled" }));
    const { container } = draw(request());
    await waitFor(() => expect(container.querySelector(".tovrel-chat-cred.is-settled")).toHaveTextContent("Saved"));
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it("a filled event for another request leaves the card; one without a token settles it", async () => {
    answers(jsonResponse({ forms: [secretForm] }));
    const { container } = draw(request());
    await screen.findByLabelText("API key");
    act(() => void window.dispatchEvent(new CustomEvent("tovrel:credentialFilled", { detail: { token: "req_other" } })));
    expect(container.querySelector(".is-settled")).toBeNull();
    act(() => void window.dispatchEvent(new CustomEvent("tovrel:credentialFilled")));
    expect(container.querySelector(".is-settled")).toHaveTextContent("Saved");
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });
});

describe("CredentialCard saving", () => {
  const postOf = () => {
    const [url, init] = fetchMock.mock.calls[1];
    return { url, init: init!, body: JSON.parse(init!.body as string) as unknown };
  };

  it("Save stays off while the required field holds blanks; Enter sends the exact body with the picked audience", async () => {
    const userForm = { kind: "form", title: "Login", why: "", audience: "shared", fields: [{ key: "USER", label: "User", hidden: false, required: true }, { key: "NOTE", label: "Note", hidden: false, required: false }] };
    answers(jsonResponse({ forms: [secretForm, userForm, accountForm] }), new Response(null, { status: 204 }));
    const { container } = draw(request());
    fireEvent.change(await screen.findByLabelText("API key"), { target: { value: "   " } });
    fireEvent.change(screen.getByLabelText("User"), { target: { value: "ana" } });
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    fireEvent.keyDown(secretBox(), { key: "Enter" });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    fireEvent.change(secretBox(), { target: { value: "sk-live-42" } });
    fireEvent.click(screen.getByRole("button", { name: "Just me" }));
    expect(screen.getByText("Saved to this scene, for you only.")).toBeInTheDocument();
    fireEvent.keyDown(secretBox(), { key: "Enter" });
    await waitFor(() => expect(container.querySelector(".is-settled")).toHaveTextContent("Saved"));
    const { url, init, body } = postOf();
    expect(url).toBe(`${BASE}/api/credential-requests/req_tok1`);
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ Authorization: "Bearer sess_1", "Content-Type": "application/json" });
    expect(body).toEqual({ values: [{ value: "sk-live-42" }, { USER: "ana", NOTE: "" }, {}], audiences: ["mine", "mine", null] });
    expect(onRefresh).toHaveBeenCalledTimes(1);
    expect(container).not.toHaveTextContent("sk-live-42");
  });

  it.each<[string, Response | Error, string]>([
    ["a refusal with its text", jsonResponse({ error: "API key is required." }, { status: 400 }), "API key is required."],
    ["a refusal without one", new Response("nope", { status: 502 }), "That did not work."],
    ["no answer", new TypeError("offline"), "Could not reach the server."],
  ])("%s keeps the typed value", async (_name, response, shown) => {
    answers(jsonResponse({ forms: [secretForm] }), response);
    draw(request());
    fireEvent.change(await screen.findByLabelText("API key"), { target: { value: "sk-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(secretBox().value).toBe("sk-1");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
    expect(onRefresh).not.toHaveBeenCalled();
  });

  it("a 2xx whose body is not JSON is still a save", async () => {
    answers(jsonResponse({ forms: [secretForm] }), new Response("OK", { status: 200 }));
    const { container } = draw(request());
    fireEvent.change(await screen.findByLabelText("API key"), { target: { value: "sk-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(container.querySelector(".is-settled")).toHaveTextContent("Saved"));
    expect(screen.queryByText("Could not reach the server.")).toBeNull();
  });

  it("a double press sends once, reading Saving… meanwhile", async () => {
    let answer!: (response: Response) => void;
    answers(jsonResponse({ forms: [secretForm] }));
    fetchMock.mockReturnValueOnce(new Promise<Response>((resolve) => (answer = resolve)));
    draw(request());
    fireEvent.change(await screen.findByLabelText("API key"), { target: { value: "sk-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    fireEvent.keyDown(secretBox(), { key: "Enter" });
    expect(screen.getByRole("button", { name: "Saving…" })).toBeDisabled();
    expect(fetchMock).toHaveBeenCalledTimes(2);
    await act(async () => {
      answer(new Response(null, { status: 204 }));
      await Promise.resolve();
    });
  });

  it("field-less account forms read Connect and say they can be undone", async () => {
    answers(jsonResponse({ forms: [accountForm] }));
    draw(request());
    expect(await screen.findByRole("button", { name: "Connect" })).toBeEnabled();
    expect(screen.getByText("You can disconnect it any time.")).toBeInTheDocument();
  });
});

describe("CredentialCard without a usable token", () => {
  const items = [{ kind: "card" }, { provider: "GitHub" }, { name: "Shop password", site: "shop.example" }];

  it("shows what the secure page will ask, disabled, with a link to it on the service", () => {
    draw(request({ collect_token: undefined, collect_url: "/secure/req_9", items }));
    expect(fetchMock).not.toHaveBeenCalled();
    expect(screen.getByLabelText("Card number")).toBeDisabled();
    expect(screen.getByText("GitHub account")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Just me" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("link", { name: "Open the secure page to fill it" })).toHaveAttribute("href", `${BASE}/secure/req_9`);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });

  it.each([
    ["a token that would leave the request path", { collect_token: "../../api/worlds" }],
    ["a token naming this folder", { collect_token: "." }],
    ["a token naming the folder above", { collect_token: ".." }],
    ["an encoded folder above", { collect_token: "%2e%2e" }],
    ["an encoded slash", { collect_token: "req%2F..%2Fworlds" }],
    ["a token longer than 256 characters", { collect_token: "x".repeat(257) }],
    ["a secure page on another origin", { collect_token: undefined, collect_url: "https://svc.example.evil.test/secure" }],
    ["a script address as secure page", { collect_token: undefined, collect_url: "javascript:alert(1)" }],
  ])("%s cannot be used", (_name, input) => {
    draw(request({ ...input, items }));
    expect(fetchMock).not.toHaveBeenCalled();
    expect(screen.getByText("Fill it in the Tovrel app, where this job is open.")).toBeInTheDocument();
    expect(screen.queryByRole("link")).toBeNull();
  });

  it("outside a conversation the card cannot fill; Not now declines", () => {
    const onReject = vi.fn();
    draw(request({ items: [] }), onReject, false);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(screen.getByText("This request has nothing to fill: the agent asked for no usable item.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(onReject).toHaveBeenCalledWith("call_cred");
  });
});

describe("CredentialCard in a native shell with card entry", () => {
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>).__TOVREL_NATIVE_CREDENTIAL_SHEET__;
    delete (window as unknown as Record<string, unknown>).webkit;
  });

  it("hands card entry to the shell's sheet and shows no fields", async () => {
    const postMessage = vi.fn();
    Object.assign(window, { __TOVREL_NATIVE_CREDENTIAL_SHEET__: true, webkit: { messageHandlers: { tovrel: { postMessage } } } });
    answers(jsonResponse({ forms: [{ kind: "card", title: "Card", why: "", fields: [] }] }));
    draw(request());
    fireEvent.click(await screen.findByRole("button", { name: "Enter card" }));
    expect(postMessage).toHaveBeenCalledWith({ action: "fillCredentials", token: "req_tok1" });
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    expect(requestUrl(fetchMock.mock.calls[0][0])).toContain("req_tok1");
  });
});
