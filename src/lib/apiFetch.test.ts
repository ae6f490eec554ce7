import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiFetch, errorText, parseErrorBody, postForm } from "./apiFetch";
import { liveFetch } from "./liveFetch";
import { ServiceError, serviceErrorOf } from "./serviceError";
import { scenesApi, searchApi, jobsApi, providersApi, cellsApi, assetTypesApi } from "./api";
import { DEFAULT_SERVER, getServerBase, setServerBase, setSessionToken } from "./server";
import { jsonResponse, scriptedFetch } from "./testSupport";

let net: ReturnType<typeof scriptedFetch>;

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  net = scriptedFetch();
  vi.stubGlobal("fetch", vi.fn(net.fetch));
});
afterEach(() => vi.unstubAllGlobals());

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("apiFetch sharing", () => {
  it("merges identical reads while the first is in flight, then asks again", async () => {
    const first = scenesApi.listRoots();
    const second = scenesApi.listRoots();
    expect(net.calls).toHaveLength(1);
    net.calls[0].resolve(jsonResponse([{ id: "scn_1" }]));
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    void scenesApi.listRoots();
    expect(net.calls).toHaveLength(2);
  });

  it("asks each base address: the same path on two services is two reads", async () => {
    const first = apiFetch("/auth/me");
    setServerBase("http://other.test");
    const second = apiFetch("/auth/me");
    expect(net.calls.map((call) => call.url)).toEqual(["http://svc.test/auth/me", "http://other.test/auth/me"]);
    net.calls[0].resolve(jsonResponse({ server: "svc" }));
    net.calls[1].resolve(jsonResponse({ server: "other" }));
    expect(await Promise.all([first, second])).toEqual([{ server: "svc" }, { server: "other" }]);
  });

  it.each([
    ["a POST", { method: "POST" }],
    ["a GET with a body", { method: "get", body: "{}" }],
    ["a GET with an abort signal", { signal: new AbortController().signal }],
  ])("never merges %s", (_name, options) => {
    void apiFetch("/x", options).catch(() => undefined);
    void apiFetch("/x", options).catch(() => undefined);
    expect(net.calls).toHaveLength(2);
  });

  it("drops a failed read from the map so the next call asks again", async () => {
    const failing = apiFetch("/retry");
    net.calls[0].reject(new TypeError("offline"));
    await expect(failing).rejects.toThrow("offline");
    void apiFetch("/retry");
    expect(net.calls).toHaveLength(2);
  });
});

describe("apiFetch headers", () => {
  it("sets the JSON type on every request and the bearer only with auth and a token", () => {
    setSessionToken("T");
    void apiFetch("/a", { auth: true, headers: { "X-Extra": "1" } });
    void apiFetch("/b");
    const withAuth = new Headers(net.calls[0].init.headers);
    const without = new Headers(net.calls[1].init.headers);
    expect(net.calls[0].url).toBe("http://svc.test/a");
    expect(withAuth.get("Content-Type")).toBe("application/json");
    expect(withAuth.get("Authorization")).toBe("Bearer T");
    expect(withAuth.get("X-Extra")).toBe("1");
    expect(without.get("Content-Type")).toBe("application/json");
    expect(without.has("Authorization")).toBe(false);
  });

  it("sends no Authorization header without a token", () => {
    void apiFetch("/c", { auth: true });
    expect(new Headers(net.calls[0].init.headers).has("Authorization")).toBe(false);
  });
});

describe("apiFetch failures", () => {
  it.each([
    ["an empty body", new Response("", { status: 500, statusText: "Internal Server Error" }), "500 Internal Server Error"],
    ["a text body", new Response("nope", { status: 403 }), "nope"],
    ["a JSON body", new Response('{"error":"No access"}', { status: 403 }), '{"error":"No access"}'],
  ])("a non-2xx answer with %s fails with its text", async (_name, response, message) => {
    const pending = apiFetch(`/failing/${_name}`);
    net.calls[0].resolve(response);
    await expect(pending).rejects.toThrow(message);
  });

  it.each([
    ["apiFetch", () => apiFetch("/answered")],
    ["a form post", () => postForm("/answered", new FormData())],
    ["a live store's request", () => liveFetch("/answered")],
  ])("%s fails with the answer's status, type and text", async (_name, call) => {
    const pending = call();
    const body = '{"error":{"message":"Out of credits","type":"billing"}}';
    net.calls[0].resolve(new Response(body, { status: 402 }));
    const failure: unknown = await pending.catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ServiceError);
    expect(failure).toMatchObject({ status: 402, type: "billing", message: body });
  });

  it.each([
    ["no body", "", null],
    ["a text error", '{"error":"No"}', null],
    ["a type that is not text", '{"error":{"type":3}}', null],
    ["a body that is not JSON", "<html>", null],
    ["an error object with a type", '{"error":{"type":"rate_limit"}}', "rate_limit"],
  ])("takes the error type only from an error object: %s", async (_name, body, type) => {
    expect((await serviceErrorOf(new Response(body, { status: 429 }))).type).toBe(type);
  });

  it("fails on a 204 without a body", async () => {
    const pending = apiFetch("/empty");
    net.calls[0].resolve(new Response(null, { status: 204 }));
    await expect(pending).rejects.toBeInstanceOf(SyntaxError);
  });

  it("shows the JSON error field, else the raw message", () => {
    const json = new Error('{"error":"No access","code":7}');
    expect(errorText(json)).toBe("No access");
    expect(parseErrorBody(json)).toEqual({ error: "No access", code: 7 });
    const plain = new Error("<html>Bad gateway</html>");
    expect(errorText(plain)).toBe("<html>Bad gateway</html>");
    expect(parseErrorBody(plain)).toBeNull();
    expect(errorText(new Error('{"error":""}'))).toBe('{"error":""}');
    expect(parseErrorBody(new Error("[1,2]"))).toEqual([1, 2]);
  });
});

describe("base address and token", () => {
  it("strips exactly one trailing slash", () => {
    setServerBase("https://a.test/");
    expect(getServerBase()).toBe("https://a.test");
    setServerBase("https://a.test//");
    expect(getServerBase()).toBe("https://a.test/");
  });

  it("falls back to the built-in address when the stored one is empty", () => {
    localStorage.setItem("tovrel.server", "");
    expect(getServerBase()).toBe(DEFAULT_SERVER);
  });

  it("never sends a token once the session is public", async () => {
    vi.resetModules();
    const server = await import("./server");
    const cells = await import("./api/cells");
    server.setSessionToken("T");
    server.markPublicSession();
    expect(server.getSessionToken()).toBeNull();
    expect(cells.providersApi.oauthStartUrl("github", "org 1")).toBe(
      "http://svc.test/auth/github?orgId=org+1&client=web",
    );
  });
});

describe("API objects", () => {
  it("percent-encodes ids that go into paths", () => {
    void scenesApi.full("scn_1/../admin");
    void cellsApi.remove("scn_1", "ast_?x");
    void jobsApi.delete("j#1");
    expect(net.calls.map((call) => call.url)).toEqual([
      "http://svc.test/api/scenes/scn_1%2F..%2Fadmin/full",
      "http://svc.test/api/scenes/scn_1/assets/ast_%3Fx",
      "http://svc.test/api/jobs/j%231",
    ]);
  });

  it("answers [] for a blank search without a request", async () => {
    await expect(searchApi.search("   ")).resolves.toEqual([]);
    expect(net.calls).toHaveLength(0);
    void searchApi.search("  plan ");
    expect(net.calls[0].url).toBe("http://svc.test/api/search?q=plan");
  });

  it("turns a move refused for lost access into the list of people", async () => {
    const pending = scenesApi.move("scn_1", { targetWorldId: "scn_w", accountAssetPolicy: "copy" });
    expect(JSON.parse(net.calls[0].init.body as string)).toEqual({
      target_parent_id: "scn_w",
      account_asset_policy: "copy",
      grant_access: false,
    });
    net.calls[0].resolve(new Response('{"would_lose_access":[{"id":"u1"}]}', { status: 409 }));
    await expect(pending).resolves.toEqual({ wouldLoseAccess: [{ id: "u1" }] });

    const granted = scenesApi.move("scn_1", { targetWorldId: "scn_w", grantAccess: true });
    net.calls[1].resolve(new Response('{"would_lose_access":[{"id":"u1"}]}', { status: 409 }));
    await expect(granted).rejects.toThrow("would_lose_access");
  });

  it("turns a nest that changes the audience into the audience", async () => {
    const pending = scenesApi.nest("scn_1", "scn_p", false);
    expect(JSON.parse(net.calls[0].init.body as string)).toEqual({ target_parent_id: "scn_p", within_world: true });
    net.calls[0].resolve(new Response('{"audience":{"gains":[],"losses":[{"id":"u"}]}}', { status: 409 }));
    await expect(pending).resolves.toEqual({ audience: { gains: [], losses: [{ id: "u" }] } });

    const ok = scenesApi.nest("scn_1", "scn_p", true, ["scn_1", "scn_2"]);
    expect(JSON.parse(net.calls[1].init.body as string)).toEqual({
      target_parent_id: "scn_p",
      within_world: true,
      confirm: true,
      order: ["scn_1", "scn_2"],
    });
    net.calls[1].resolve(jsonResponse({ id: "scn_1" }));
    await expect(ok).resolves.toEqual({ scene: { id: "scn_1" } });
  });

  it("maps the job list's items to rows", async () => {
    const pending = jobsApi.list({ sceneId: "scn_1", filter: "runs" });
    expect(net.calls[0].url).toBe("http://svc.test/api/jobs?scene_id=scn_1&origin=schedule&limit=50&offset=0");
    net.calls[0].resolve(jsonResponse({ jobs: [{ id: 3 }], total: 1 }));
    const answer = await pending;
    expect(answer.total).toBe(1);
    expect(answer.jobs[0]).toMatchObject({ id: "3", status: "completed" });
  });

  it("asks for the asset types once and again only after a failure", async () => {
    const first = assetTypesApi.configFields("github/repo");
    const second = assetTypesApi.configFields("github/issue");
    expect(net.calls).toHaveLength(1);
    net.calls[0].reject(new TypeError("offline"));
    await expect(first).rejects.toThrow("offline");
    await expect(second).rejects.toThrow("offline");
    const third = assetTypesApi.configFields("github/repo");
    expect(net.calls).toHaveLength(2);
    net.calls[1].resolve(jsonResponse([{ id: "github", assetTypes: [{ id: "repo", configFields: [{ key: "a" }] }] }]));
    await expect(third).resolves.toEqual([{ key: "a" }]);
    await expect(assetTypesApi.configFields("github/none")).resolves.toEqual([]);
    await expect(assetTypesApi.configFields("gitlab/repo")).resolves.toEqual([]);
    expect(net.calls).toHaveLength(2);
  });

  it("remembers providers per organisation and prefetches only what is missing", async () => {
    const list = providersApi.list("o1");
    net.calls[0].resolve(jsonResponse([{ id: "github" }]));
    await list;
    expect(providersApi.cached("o1")).toEqual({ providers: [{ id: "github" }] });
    const prefetch = providersApi.prefetch("o1");
    expect(net.calls.map((call) => call.url)).toEqual([
      "http://svc.test/api/providers?orgId=o1",
      "http://svc.test/api/mcp/catalog?orgId=o1",
    ]);
    net.calls[1].reject(new TypeError("offline"));
    await expect(prefetch).resolves.toBeUndefined();
    await settle();
  });
});
