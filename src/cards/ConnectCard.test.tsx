import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatApiContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";
import { jsonResponse, requestUrl, setVisibility } from "../lib/testSupport";
import { ConnectCard } from "./ConnectCard";

const BASE = "https://svc.example";
const NOW = Date.parse("2026-12-17T10:00:00Z");
const connectCall = (output: Record<string, unknown> = {}): ToolCall => ({
  id: "call_conn",
  name: "tovrel_connect",
  input: {},
  status: "completed",
  output: { token: "tok_slack1", url: "/connect/tok_slack1", provider: "slack", ...output },
});

let fetchMock: ReturnType<typeof vi.fn<typeof fetch>>;
let onRefresh: ReturnType<typeof vi.fn<() => void>>;
let statuses: Record<string, unknown>[];
let openSpy: ReturnType<typeof vi.fn<typeof window.open>>;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  statuses = [];
  fetchMock = vi.fn<typeof fetch>(() => Promise.resolve(jsonResponse(statuses.length > 1 ? statuses.shift() : (statuses[0] ?? { status: "pending" }))));
  onRefresh = vi.fn<() => void>();
  vi.stubGlobal("fetch", fetchMock);
  openSpy = vi.fn<typeof window.open>(() => null);
  vi.stubGlobal("open", openSpy);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setVisibility("visible");
});

const checks = () => fetchMock.mock.calls.length;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function draw(call: ToolCall = connectCall()) {
  return render(
    <ChatApiContext.Provider value={{ baseUrl: BASE, authToken: "sess_secret", onRefresh }}>
      <ConnectCard call={call} />
    </ChatApiContext.Provider>,
  );
}

describe("ConnectCard checks", () => {
  it("checks once on show, without the session, and polls every 1.5 s only after Connect", async () => {
    draw();
    await settle();
    expect(checks()).toBe(1);
    const [url, init] = fetchMock.mock.calls[0];
    expect(requestUrl(url)).toBe(`${BASE}/connect/tok_slack1/status`);
    expect(JSON.stringify(init ?? {})).not.toContain("sess_secret");
    await wait(4_000);
    expect(checks()).toBe(1);

    fireEvent.click(screen.getByRole("button", { name: "Connect Slack" }));
    expect(openSpy).toHaveBeenCalledWith(`${BASE}/connect/tok_slack1`, "_blank", "noopener");
    expect(screen.getByText("Waiting for sign-in…")).toBeInTheDocument();
    expect(screen.getByText("Complete sign-in on slack.com — this card updates automatically once connected.")).toBeInTheDocument();
    await wait(1_499);
    expect(checks()).toBe(1);
    await wait(1);
    expect(checks()).toBe(2);
    await wait(3_000);
    expect(checks()).toBe(4);
  });

  it("a hidden window stops only the focus and visibility checks; polling goes on", async () => {
    draw();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Connect Slack" }));
    setVisibility("hidden");
    await settle();
    expect(checks()).toBe(1);
    await wait(3_000);
    expect(checks()).toBe(3);
    setVisibility("visible");
    await settle();
    expect(checks()).toBe(4);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle();
    expect(checks()).toBe(5);
  });

  it("the completion message counts only from the service's origin", async () => {
    draw();
    await settle();
    const message = (origin: string, type = "tovrel:connect-complete") => act(() => void window.dispatchEvent(new MessageEvent("message", { data: { type }, origin })));
    message("https://evil.example");
    message("https://svc.example.evil.test");
    message(BASE, "other");
    await settle();
    expect(checks()).toBe(1);
    message(BASE);
    await settle();
    expect(checks()).toBe(2);
  });

  it("once connected it shrinks to a record, refreshes the conversation once and stops checking", async () => {
    statuses = [{ status: "pending" }, { status: "connected", connected_asset_name: "Acme Slack", tool_count: 3 }];
    const { container } = draw();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Connect Slack" }));
    await wait(1_500);
    expect(container.querySelector(".tovrel-chat-connect")).toHaveAttribute("data-status", "connected");
    expect(container).toHaveTextContent("Connected Acme Slack · 3 tools · slack.com");
    expect(onRefresh).toHaveBeenCalledTimes(1);
    const after = checks();
    await wait(6_000);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle();
    expect(checks()).toBe(after);
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it("a connection that keeps answering connected refreshes only once", async () => {
    statuses = [{ status: "connected", tool_count: 1 }];
    const { container, rerender } = draw();
    await settle();
    expect(container).toHaveTextContent("Connected Slack · 1 tool · slack.com");
    rerender(
      <ChatApiContext.Provider value={{ baseUrl: BASE, authToken: "sess_secret", onRefresh: () => onRefresh() }}>
        <ConnectCard call={connectCall()} />
      </ChatApiContext.Provider>,
    );
    await settle();
    expect(onRefresh).toHaveBeenCalledTimes(1);
  });

  it("an error ends waiting and shows the service's words; Connect can be pressed again", async () => {
    statuses = [{ status: "pending" }, { status: "error", error: "Slack said no." }];
    const { container } = draw();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Connect Slack" }));
    await wait(1_500);
    expect(container.querySelector(".tovrel-chat-connect")).toHaveAttribute("data-status", "error");
    expect(screen.getByText("Connection failed")).toBeInTheDocument();
    expect(screen.getByText("Slack said no.")).toBeInTheDocument();
    const after = checks();
    await wait(6_000);
    expect(checks()).toBe(after);
    expect(screen.getByRole("button", { name: "Connect Slack" })).toBeInTheDocument();
  });

  it("failed checks change nothing", async () => {
    fetchMock.mockResolvedValueOnce(jsonResponse({ status: "connected" }, { status: 500 }));
    fetchMock.mockRejectedValueOnce(new TypeError("offline"));
    const { container } = draw();
    await settle();
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle();
    expect(container.querySelector(".tovrel-chat-connect")).toHaveAttribute("data-status", "pending");
    expect(onRefresh).not.toHaveBeenCalled();
  });
});

describe("ConnectCard expiry", () => {
  it("counts the minutes down and, once the link runs out while waiting, stops polling and offers nothing", async () => {
    statuses = [{ status: "pending", expires_at: "2026-12-17T10:01:30Z" }];
    const { container } = draw();
    await settle();
    expect(screen.getByText("Expires in 2m")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Connect Slack" }));
    await wait(60_000);
    const before = checks();
    await wait(31_000);
    expect(container.querySelector(".tovrel-chat-connect")).toHaveAttribute("data-status", "expired");
    expect(screen.getByText("Link expired")).toBeInTheDocument();
    expect(screen.getByText("This one-time connection link has expired. Ask in the chat for a fresh link.")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
    const atExpiry = checks();
    expect(atExpiry - before).toBeLessThanOrEqual(21);
    await wait(10_000);
    expect(checks()).toBe(atExpiry);
  });

  it("Copy link copies the absolute link and reads Copied link for 1.8 s", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    draw();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Copy link" }));
    expect(writeText).toHaveBeenCalledWith(`${BASE}/connect/tok_slack1`);
    expect(screen.getByRole("button", { name: "Copied link" })).toBeInTheDocument();
    await wait(1_799);
    expect(screen.getByRole("button", { name: "Copied link" })).toBeInTheDocument();
    await wait(1);
    expect(screen.getByRole("button", { name: "Copy link" })).toBeInTheDocument();
  });

  it("a card without a token never checks and still shows its link", async () => {
    render(<ConnectCard url="https://svc.example/connect/" linkText="Slack" />);
    await settle();
    expect(fetchMock).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Connect Slack" })).toBeInTheDocument();
    expect(screen.getByText("One-time link")).toBeInTheDocument();
  });
});
