// Accounts and sign-up: the server's sign-in configuration, the embedded account page that talks
// to the account sheet by window messages, and blueprints, which copy an example into the user's
// first world. Copies are keyed by the client's request id, so a repeated request gets the same
// scene instead of a second one.
import type { Hono, MiddlewareHandler } from "hono";
import { jsonBody } from "./jsonBody.ts";
import { escapeHtml } from "./loginPage.ts";
import type { Json } from "./records.ts";
import type { Sessions } from "./sessions.ts";
import { BadRequest, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export const DEFAULT_CONFIG: Json = {
  emailSignIn: true,
  passwordSignIn: true,
  openSignUp: true,
  offerTovrelCloud: false,
  tovrelSignIn: false,
  appleWebSignIn: false,
  googleSignIn: false,
  microsoftSignIn: false,
  githubSignIn: false,
};

const BLUEPRINTS: Record<string, string> = { crm: "Customer pipeline", launch: "Launch plan" };

export class AccountArea {
  config: Json = { ...DEFAULT_CONFIG };
  private copies = new Map<string, string>();
  readonly heartbeats: { assetId: string; userId: string; body: unknown }[] = [];

  setConfig(flags: Json): Json {
    this.config = { ...DEFAULT_CONFIG, ...flags };
    return this.config;
  }

  copyFor(key: string, make: () => string): string {
    let path = this.copies.get(key);
    if (!path) {
      path = make();
      this.copies.set(key, path);
    }
    return path;
  }

  reset(): void {
    this.config = { ...DEFAULT_CONFIG };
    this.copies.clear();
    this.heartbeats.length = 0;
  }
}

function page(title: string, body: string, script = ""): string {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${escapeHtml(title)}</title>
<style>
  body { margin: 0; padding: 24px; font: 14px system-ui, sans-serif; background: #1e1c16; color: #ece8df; }
  button { margin: 0 8px 8px 0; padding: 8px 12px; font: inherit; }
</style>
</head>
<body>
${body}
${script ? `<script>${script}</script>` : ""}
</body>
</html>
`;
}

// The embedded account page tells the window that embeds it what happened; its messages hold
// nothing secret, and the sheet checks who sent them.
const ACCOUNT_SCRIPT = `
const post = (data) => window.parent.postMessage(data, "*");
document.getElementById("close").onclick = () => post({ type: "tovrel:close" });
document.getElementById("sign-out").onclick = () => post({ type: "tovrel:signed-out" });
document.getElementById("open-scene").onclick = () => post({ type: "tovrel:open-scene", path: document.getElementById("path").value });
`;

export function mountAccounts(
  app: Hono<Env>,
  area: AccountArea,
  store: () => Store,
  sessions: Sessions,
  requireUser: MiddlewareHandler<Env>,
): void {
  app.get("/api/config", (c) => c.json(area.config));

  app.get("/account", (c) => {
    const userId = sessions.userFor(c.req.query("token") ?? null);
    const user = userId ? store().user(userId) : null;
    const who = user ? `Signed in as ${escapeHtml(String(user.name))}` : "Signed in here";
    return c.html(
      page(
        "Account · Tovrel (dev)",
        `<h1>Account</h1>
<p id="who">${who}</p>
<button id="close" type="button">Close settings</button>
<button id="sign-out" type="button">Sign out</button>
<input id="path" value="/" aria-label="Scene path"><button id="open-scene" type="button">Open scene</button>`,
        ACCOUNT_SCRIPT,
      ),
    );
  });

  app.get("/blueprints/:id", (c) => {
    const name = BLUEPRINTS[c.req.param("id")];
    if (!name) throw new NotFound("no such blueprint");
    return c.html(page(`${name} · Tovrel (dev)`, `<h1>${escapeHtml(name)}</h1><p>An example scene you can make your own.</p>`));
  });

  app.use("/blueprints/:id/use", requireUser);
  app.post("/blueprints/:id/use", async (c) => {
    const name = BLUEPRINTS[c.req.param("id")];
    if (!name) throw new NotFound("no such blueprint");
    const body = await jsonBody(c);
    if (typeof body.requestId !== "string" || body.requestId === "") throw new BadRequest("requestId is required");
    const userId = c.get("userId");
    const path = area.copyFor(`${userId}:${c.req.param("id")}:${body.requestId}`, () => {
      const world = store().worlds(userId)[0];
      if (!world) throw new BadRequest("no world to copy into");
      const scene = store().createScene(userId, { name, parentId: world.id });
      return `/${String(world.slug)}/${String(scene.slug)}`;
    });
    return c.json({ path });
  });

  app.post("/api/assets/:id/heartbeat", async (c) => {
    const body = await jsonBody(c);
    area.heartbeats.push({ assetId: c.req.param("id"), userId: c.get("userId"), body });
    return c.json({ ok: true });
  });
}
