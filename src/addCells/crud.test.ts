import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SheetProvider } from "./addCellsModel";

const api = vi.hoisted(() => ({ crud: vi.fn(), create: vi.fn() }));
vi.mock("../lib/api/cells", () => ({
  providersApi: { crud: api.crud },
  cellsApi: { create: api.create },
}));

const { chooseFlow, connectTarget, ConnectWait, createItemCell, defaultAudience, POLL_MS, WAIT_LIMIT_MS } = await import("./crud");

const oauthField = { id: "acct", label: "Account", type: { kind: "oauth", provider: "google", service: "drive" } };
const github: SheetProvider = { id: "github", name: "GitHub", oauthProvider: "gh-app" };

describe("chooseFlow", () => {
  it.each([
    ["no declaration is a form", undefined, "form"],
    ["oauth connects", { method: "oauth" }, "connect"],
    ["a form with an oauth field connects", { method: "form", fields: [oauthField] }, "connect"],
    ["a missing method with an oauth field connects", { fields: [oauthField] }, "connect"],
    ["device code is not run here", { method: "device_code" }, "unsupported"],
    ["qr scan is not run here", { method: "qr_scan" }, "unsupported"],
    ["an unknown method gets the form", { method: "wizard", fields: [oauthField] }, "form"],
  ])("%s", (_name, create, flow) => {
    expect(chooseFlow(create)).toBe(flow);
  });
});

describe("connectTarget", () => {
  it.each([
    ["the declaration wins", { oauthProvider: "decl", service: "svc", fields: [oauthField] }, github, { signIn: "decl", service: "svc" }],
    ["then the first oauth field", { fields: [oauthField] }, github, { signIn: "google", service: "drive" }],
    ["then the provider's sign-in and id", {}, github, { signIn: "gh-app", service: "github" }],
    ["then the provider id for both", undefined, { id: "slack", name: "Slack" }, { signIn: "slack", service: "slack" }],
  ])("%s", (_name, create, provider, target) => {
    expect(connectTarget(provider, create)).toEqual(target);
  });
});

describe("defaultAudience", () => {
  it.each([
    [{ defaultAudience: "shared", authType: "oauth" }, "shared"],
    [{ authType: "oauth" }, "mine"],
    [{ authType: "api_key" }, "shared"],
    [{}, "shared"],
  ] as const)("%j gives %s", (extra, audience) => {
    expect(defaultAudience({ id: "p", name: "P", ...extra })).toBe(audience);
  });
});

describe("createItemCell", () => {
  const ctx = {
    provider: { id: "web_pages", name: "Web pages" },
    type: { id: "page", name: "Page" },
    orgId: "scn_acme",
    sceneId: "scn_launch",
  };
  beforeEach(() => {
    api.crud.mockReset();
    api.create.mockReset();
  });

  it.each([
    ["the service's error", { error: "Quota reached", message: "m" }, "Quota reached"],
    ["the message when no item came back", { message: "Try later" }, "Try later"],
    ["Create failed when the answer says nothing", {}, "Create failed"],
    ["Create failed for an empty body", null, "Create failed"],
  ])("fails with %s and adds no cell", async (_name, answer, message) => {
    api.crud.mockResolvedValue(answer);
    await expect(createItemCell(ctx, { url: "https://x.test" })).rejects.toThrow(message);
    expect(api.create).not.toHaveBeenCalled();
  });

  it("sends every value, the name field as name, and adds the item's cell", async () => {
    api.crud.mockResolvedValue({ item: { id: "itm_1", name: "Home", accountId: "acc_1", metadata: { a: 1 } } });
    api.create.mockResolvedValue({ id: "ast_9" });
    const values = { name: "Home", url: "https://x.test", hidden: "kept" };
    await expect(createItemCell(ctx, values, "mine")).resolves.toEqual({ id: "ast_9" });
    expect(api.crud).toHaveBeenCalledWith({
      orgId: "scn_acme",
      sceneId: "scn_launch",
      provider: "web_pages",
      type: "page",
      operation: "create",
      fields: values,
      name: "Home",
      audience: "mine",
    });
    expect(api.create).toHaveBeenCalledWith("scn_launch", {
      name: "Home",
      type: "web_pages/page",
      externalId: "itm_1",
      accountId: "acc_1",
      metadata: { a: 1 },
    });
  });
});

describe("ConnectWait", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(connectAfterMs: number | null) {
    const started = Date.now();
    const refresh = vi.fn(() =>
      Promise.resolve([{ id: "github", connected: connectAfterMs !== null && Date.now() - started >= connectAfterMs }]),
    );
    const states: string[] = [];
    const connected = vi.fn();
    const wait = new ConnectWait("github", refresh, (s) => states.push(s), connected);
    return { wait, refresh, states, connected };
  }

  it("closes at the second tick when the account connects 4 s after the press", async () => {
    const { wait, refresh, connected } = setup(4_000);
    wait.start();
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(connected).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(connected).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(POLL_MS * 5);
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it("stops polling at once when cancelled, even with an answer on its way", async () => {
    const { wait, refresh, connected } = setup(0);
    wait.start();
    await vi.advanceTimersByTimeAsync(POLL_MS - 1);
    wait.stop();
    await vi.advanceTimersByTimeAsync(POLL_MS * 10);
    expect(refresh).not.toHaveBeenCalled();
    expect(connected).not.toHaveBeenCalled();
  });

  it("ends without a connection after 300 s and can start again", async () => {
    const { wait, states, refresh } = setup(null);
    wait.start();
    await vi.advanceTimersByTimeAsync(WAIT_LIMIT_MS + POLL_MS);
    expect(states).toEqual(["waiting", "ended"]);
    const polls = refresh.mock.calls.length;
    await vi.advanceTimersByTimeAsync(POLL_MS * 5);
    expect(refresh.mock.calls.length).toBe(polls);
    wait.start();
    expect(states.at(-1)).toBe("waiting");
  });

  it("keeps waiting through failed polls", async () => {
    const refresh = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValue([{ id: "github", connected: true }]);
    const connected = vi.fn();
    new ConnectWait("github", refresh, () => undefined, connected).start();
    await vi.advanceTimersByTimeAsync(POLL_MS * 2);
    expect(connected).toHaveBeenCalledTimes(1);
  });
});
