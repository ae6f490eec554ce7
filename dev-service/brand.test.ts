// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { checkBrand, contrast } from "./brand.ts";
import { serviceCaller } from "./testClient.ts";

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);

async function signedIn() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const issued = await app.request("http://127.0.0.1/__test/token", {
    method: "POST",
    body: JSON.stringify({ userId: "usr_dev" }),
    headers: { "Content-Type": "application/json" },
  });
  const { token } = (await issued.json()) as { token: string };
  const upload = (bytes: BlobPart, name: string, type: string) => {
    const form = new FormData();
    form.append("file", new File([bytes], name, { type }));
    return app.request("http://127.0.0.1/api/scenes/scn_acme/brand/logo", { method: "POST", body: form, headers: { Authorization: `Bearer ${token}` } });
  };
  return { app, upload };
}

describe("brand state", () => {
  it("keeps a world's design, hands it to its scenes as inherited, and clears it with an empty brand", async () => {
    const call = serviceCaller();
    const empty = await call("GET", "/api/scenes/scn_acme/brand");
    expect(empty.body).toMatchObject({ brand: null, inherited: null, look: { checks: [], tokens: { "--brand-accent": "#315fc5" } } });
    expect((empty.body.options as { display: string[] }).display).toEqual(["Inter", "Fraunces", "Instrument Serif", "Archivo"]);

    const saved = await call("PUT", "/api/scenes/scn_acme/brand", { brand: { name: "Acme", accent: "#A84638" } });
    expect(saved.body).toMatchObject({ brand: { name: "Acme", accent: "#A84638" }, look: { tokens: { "--brand-accent": "#a84638" } } });
    expect((await call("GET", "/api/scenes/scn_website/brand")).body).toMatchObject({ brand: null, inherited: { name: "Acme" } });

    expect((await call("PUT", "/api/scenes/scn_acme/brand", { brand: {} })).body).toMatchObject({ brand: null });
  });

  it.each([
    ["an accent that is not a colour", "usr_dev", { accent: "url(https://x.test/a)" }, 400],
    ["a logo that is not an http(s) address", "usr_dev", { logo: { light: "javascript:alert(1)" } }, 400],
    ["a member changing the world's design", "usr_ada", { name: "Mine" }, 403],
  ])("refuses %s", async (_, userId, brand, status) => {
    const call = serviceCaller();
    expect((await call("PUT", "/api/scenes/scn_acme/brand", { brand }, userId)).status).toBe(status);
  });
});

describe("colour checks", () => {
  it("warns on a pale accent with a darker one that reads on the ground", () => {
    const [check] = checkBrand({ accent: "#f0e68c" });
    expect(check).toMatchObject({ level: "warn" });
    expect(contrast(check.suggest as string, "#f2eee5")).toBeGreaterThanOrEqual(4.5);
    expect(checkBrand({ accent: "#315fc5" })).toEqual([]);
    expect(checkBrand({})).toEqual([]);
  });
});

describe("logos", () => {
  it("stores a PNG and serves it publicly as an inert picture", async () => {
    const { app, upload } = await signedIn();
    const answer = await upload(PNG, "light.png", "image/png");
    const { url } = (await answer.json()) as { url: string };
    expect(url).toMatch(/^http:\/\/127\.0\.0\.1\/design\/logos\/logo_\w+\.png$/);
    const served = await app.request(url);
    expect(served.headers.get("content-type")).toBe("image/png");
    expect(served.headers.get("x-content-type-options")).toBe("nosniff");
    expect(new Uint8Array(await served.arrayBuffer())).toEqual(PNG);
  });

  it("serves an SVG under a policy that keeps its script from running", async () => {
    const { app, upload } = await signedIn();
    const svg = '<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>';
    const { url } = (await (await upload(svg, "logo.png", "image/png")).json()) as { url: string };
    expect(url).toMatch(/\.svg$/);
    const served = await app.request(url);
    expect(served.headers.get("content-type")).toBe("image/svg+xml");
    expect(served.headers.get("content-security-policy")).toBe("default-src 'none'; style-src 'unsafe-inline'; sandbox");
  });

  it.each([
    ["an HTML page named as a picture", "<html><script>alert(1)</script></html>", "logo.svg"],
    ["a GIF", "GIF89a....", "logo.gif"],
  ])("refuses %s", async (_, bytes, name) => {
    const { upload } = await signedIn();
    const answer = await upload(bytes, name, "image/svg+xml");
    expect(answer.status).toBe(400);
  });
});

describe("preview pages", () => {
  it("writes the brand's texts as text and its colours only as colours", async () => {
    const { app } = await signedIn();
    const brand = { name: "<img src=x onerror=alert(1)>", accent: "red;background:url(https://x.test)", radius: 8 };
    const answer = await app.request(`http://127.0.0.1/design/example?theme=light&kind=list&cell=tile&b=${encodeURIComponent(JSON.stringify(brand))}`);
    const html = await answer.text();
    expect(html).toContain("&lt;img src=x onerror=alert(1)&gt;");
    expect(html).not.toContain("url(https://x.test)");
    expect(html).toContain("color:#315fc5");
  });
});
