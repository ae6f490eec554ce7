// For the service's own tests: the app in test mode and a caller that signs in as any user.
import { createApp } from "./app.ts";

export type ServiceCall = (method: string, url: string, body?: unknown, userId?: string) => Promise<{ status: number; body: Record<string, unknown> }>;

export function serviceCaller(): ServiceCall {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const tokens = new Map<string, string>();
  return async (method, url, body, userId = "usr_dev") => {
    if (!tokens.has(userId)) {
      const issued = await app.request("http://127.0.0.1/__test/token", { method: "POST", body: JSON.stringify({ userId }), headers: { "Content-Type": "application/json" } });
      tokens.set(userId, ((await issued.json()) as { token: string }).token);
    }
    const response = await app.request(`http://127.0.0.1${url}`, {
      method,
      headers: { Authorization: `Bearer ${tokens.get(userId)}`, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: response.status, body: (await response.json()) as Record<string, unknown> };
  };
}
