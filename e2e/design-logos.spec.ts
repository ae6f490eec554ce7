import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { pngClaiming, pngOf } from "./pngFixture.ts";
import { openDesign } from "./designSupport.ts";
import { devToken, logged, requestLog, resetService, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));
test.use({ viewport: { width: 1400, height: 1000 } });

const WHITE = [255, 255, 255, 255] as [number, number, number, number];
const NAVY = [20, 30, 90, 255] as [number, number, number, number];
const ORANGE = [240, 120, 20, 255] as [number, number, number, number];

// The editor closes as the upload starts, so the flows wait for the uploads they expect.
const uploads = (request: APIRequestContext, count: number) =>
  logged(request, (log) => log.filter((r) => r.method === "POST" && r.path === "/api/scenes/scn_acme/brand/logo"), count);
const partOf = (entry: LoggedRequest) => (entry.body as { parts: Record<string, unknown>[] }).parts[0];


// Reads pixels of a served picture in the page, the way a view would draw it.
async function pixels(page: Page, url: string, points: [number, number][]) {
  return page.evaluate(
    async ({ url, points }) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      return {
        size: [image.naturalWidth, image.naturalHeight],
        at: points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data]),
      };
    },
    { url, points },
  );
}

test("a PNG on white is cleaned, trimmed, padded and uploaded, and its two colours are offered as accents", async ({ page, request }) => {
  const section = await openDesign(page, request, "/acme");
  const logo = pngOf(200, 100, WHITE, [
    [20, 20, 60, 40, NAVY],
    [120, 40, 50, 40, ORANGE],
  ]);
  await section.getByLabel("Choose the On light logo").setInputFiles({ name: "acme.png", mimeType: "image/png", buffer: logo });
  const editor = page.getByRole("dialog", { name: "On light logo" });
  await expect(editor.getByRole("img")).toBeVisible();
  await editor.getByRole("button", { name: "Use this" }).click();
  await expect(editor).toBeHidden();

  const [sent] = await uploads(request, 1);
  expect(partOf(sent)).toMatchObject({ name: "file", fileName: "light.png", type: "image/png", firstBytes: expect.stringMatching(/^89504e470d0a1a0a/) });
  const url = (await section.locator('[data-slot="light"] img').getAttribute("src"))!;
  // The drawing spans 150 x 60; 8 % of 150 rounds to 12 on every side. The white is gone.
  const drawn = await pixels(page, url, [
    [0, 0],
    [12 + 30, 12 + 20],
    [12 + 100 + 25, 12 + 20 + 20],
    [12 + 80, 12 + 10],
  ]);
  expect(drawn.size).toEqual([174, 84]);
  expect(drawn.at).toEqual([
    [0, 0, 0, 0],
    NAVY,
    ORANGE,
    [0, 0, 0, 0],
  ]);

  await expect(section.getByRole("button", { name: "#141e5a from your logo" })).toBeVisible();
  await expect(section.getByRole("button", { name: "#f07814 from your logo" })).toBeVisible();
  await section.getByRole("button", { name: "#f07814 from your logo" }).click();
  await section.getByRole("button", { name: "Save", exact: true }).click();
  await expect(section.getByText("Saved. Views pick it up the next time they open.")).toBeVisible();
  const put = (await requestLog(request)).filter((r) => r.method === "PUT" && r.path === "/api/scenes/scn_acme/brand");
  expect(put.map((r) => r.body)).toEqual([{ brand: { logo: { light: url }, accent: "#f07814" } }]);
});

test("a one-colour light logo makes the dark one by tinting it", async ({ page, request }) => {
  const section = await openDesign(page, request, "/acme");
  await section
    .getByLabel("Choose the On light logo")
    .setInputFiles({ name: "mark.png", mimeType: "image/png", buffer: pngOf(80, 80, WHITE, [[20, 20, 40, 40, NAVY]]) });
  await page.getByRole("dialog", { name: "On light logo" }).getByRole("button", { name: "Use this" }).click();
  await section.getByRole("button", { name: "Make from light" }).click();
  const editor = page.getByRole("dialog", { name: "On dark logo" });
  await expect(editor.getByRole("button", { name: "Upload it as it is" })).toHaveCount(0);
  await editor.getByRole("button", { name: "Use this" }).click();
  await expect(editor).toBeHidden();
  const sent = await uploads(request, 2);
  expect(sent.map((r) => partOf(r).fileName)).toEqual(["light.png", "dark.png"]);
  const url = (await section.locator('[data-slot="dark"] img').getAttribute("src"))!;
  const drawn = await pixels(page, url, [[23, 23]]);
  expect(drawn.at).toEqual([[0xec, 0xe8, 0xdf, 255]]);
});

test("a scripted SVG shows as a picture and its script never runs, in the client or opened on its own", async ({ page, request }) => {
  const section = await openDesign(page, request, "/acme");
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" onload="fetch(\'/api/svg-ran-onload\')">' +
    '<script>fetch("/api/svg-ran")</script><rect x="10" y="10" width="100" height="40" fill="#8e3b6b"/></svg>';
  await section.getByLabel("Choose the Mark logo").setInputFiles({ name: "mark.svg", mimeType: "image/svg+xml", buffer: Buffer.from(svg) });
  const editor = page.getByRole("dialog", { name: "Mark logo" });
  await expect(editor.getByText("A mark is square, for app icons and small places.")).toBeVisible();
  await expect(editor.getByRole("img")).toBeVisible();
  await editor.getByRole("button", { name: "Upload it as it is" }).click();
  await expect(editor).toBeHidden();
  const [sent] = await uploads(request, 1);
  expect(partOf(sent)).toMatchObject({ fileName: "mark.svg", type: "image/svg+xml" });

  const url = (await section.locator('[data-slot="mark"] img').getAttribute("src"))!;
  expect(url).toMatch(/\.svg$/);
  await expect(section.locator("svg script, object, embed, iframe[src$='.svg']")).toHaveCount(0);
  const opened = await page.context().newPage();
  await opened.goto(url);
  await opened.waitForTimeout(300);
  await opened.close();
  await page.waitForTimeout(300);
  const ran = (await requestLog(request)).filter((r) => r.path.startsWith("/api/svg-ran"));
  expect(ran).toEqual([]);
});

test("a logo on another host without CORS shows, but cannot be edited here", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  const stored = await request.post("/api/scenes/scn_acme/brand/logo", {
    headers: { Authorization: `Bearer ${token}` },
    multipart: { file: { name: "light.png", mimeType: "image/png", buffer: pngOf(40, 20, WHITE, [[5, 5, 30, 10, NAVY]]) } },
  });
  const { url } = (await stored.json()) as { url: string };
  // The same service under another host name is another origin, and it sends no CORS headers for this page.
  const foreign = url.replace("127.0.0.1", "localhost");
  expect(new URL(baseURL!).hostname).toBe("127.0.0.1");
  const saved = await request.put("/api/scenes/scn_acme/brand", { headers: { Authorization: `Bearer ${token}` }, data: { brand: { logo: { light: foreign } } } });
  expect(saved.ok()).toBe(true);

  const section = await openDesign(page, request, "/acme");
  const shown = section.locator('[data-slot="light"] img');
  await expect(shown).toHaveAttribute("src", foreign);
  await expect.poll(() => shown.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(40);
  await shown.click();
  await expect(section.getByText("That logo can't be opened here. Drop the file on it to replace it.")).toBeVisible();
  await expect(page.getByRole("dialog", { name: "On light logo" })).toHaveCount(0);
  await expect(section.getByText("From your logo")).toHaveCount(0);
});

test("a 20,000 x 20,000 PNG is refused before decoding, and can still be uploaded as it is", async ({ page, request }) => {
  const section = await openDesign(page, request, "/acme");
  await section.getByLabel("Choose the On light logo").setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: pngClaiming(20_000, 20_000) });
  const editor = page.getByRole("dialog", { name: "On light logo" });
  await expect(editor.getByText("That picture is too large to edit here.")).toBeVisible();
  await expect(editor.getByRole("button", { name: "Use this" })).toBeDisabled();
  await editor.getByRole("button", { name: "Upload it as it is" }).click();
  await expect(editor).toBeHidden();
  const [sent] = await uploads(request, 1);
  expect(partOf(sent)).toMatchObject({ fileName: "huge.png", type: "image/png" });
});
