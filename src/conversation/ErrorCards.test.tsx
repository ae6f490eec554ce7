import { fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as external from "../lib/openExternal";
import { ChatSurface } from "./ChatSurface";
import { CreditsCard, ErrorCard } from "./ErrorCards";

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("ErrorCard", () => {
  it("a provider failure shows its heading, its message and the raw text under Details", () => {
    const raw = '[openai] 429 {"error":{"message":"You exceeded your current quota"}}';
    const { container } = render(<ErrorCard raw={raw} />);
    expect(container.querySelector(".tovrel-chat-error-title")).toHaveTextContent("Rate limit reached · openai");
    expect(container.querySelector(".tovrel-chat-error-message")).toHaveTextContent("You exceeded your current quota");
    expect(container.querySelector("details:not([open]) pre")).toHaveTextContent(raw);
  });

  it("a cancelled turn is a quiet status without Details", () => {
    const { container } = render(<ErrorCard raw="cancelled" />);
    expect(screen.getByRole("status")).toHaveClass("is-status");
    expect(container.querySelector(".tovrel-chat-error-title")).toHaveTextContent("Stopped");
    expect(container.querySelector("details")).toBeNull();
  });
});

describe("CreditsCard", () => {
  it("opens the billing page through the opener and never shows its address", () => {
    const open = vi.spyOn(external, "openExternal").mockResolvedValue();
    const { container } = render(<CreditsCard url="https://svc.example/account?token=secret-token&scene_id=scn_1" />);
    expect(container.innerHTML).not.toContain("secret-token");
    fireEvent.click(screen.getByRole("button", { name: /Add credits/ }));
    expect(open).toHaveBeenCalledWith("https://svc.example/account?token=secret-token&scene_id=scn_1");
  });

  it("offers no link without a web address to build it on", () => {
    render(<CreditsCard url={null} />);
    expect(screen.queryByRole("button", { name: /Add credits/ })).toBeNull();
    expect(screen.getByText("Out of compute credits")).toBeInTheDocument();
  });
});

describe("ChatSurface", () => {
  const turnRequests = (fetch: ReturnType<typeof vi.fn>) => fetch.mock.calls.filter(([url]) => String(url).includes("/v1/responses"));

  it("sends the initial message once, also under StrictMode", () => {
    const fetch = vi.fn(() => new Promise<Response>(() => {}));
    vi.stubGlobal("fetch", fetch);
    render(
      <StrictMode>
        <ChatSurface scene="scn" initialMessage="hello" />
      </StrictMode>,
    );
    expect(turnRequests(fetch)).toHaveLength(1);
  });

  it("never sends the initial message into an existing job", () => {
    const fetch = vi.fn(() => new Promise<Response>(() => {}));
    vi.stubGlobal("fetch", fetch);
    render(<ChatSurface scene="scn" jobId="job_1" initialMessage="hello" readOnly />);
    expect(turnRequests(fetch)).toHaveLength(0);
    expect(screen.queryByRole("textbox")).toBeNull();
  });
});
