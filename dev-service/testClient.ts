// A signed-in client of a fresh dev-service in test mode, for the service's own tests.
import { createApp } from "./app.ts";

export async function signedInClient() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const { token } = (await (await call("/dev/login", { method: "POST" })).json()) as { token: string };
  const api = async <T = Record<string, unknown>>(url: string, init: RequestInit = {}) => {
    const response = await call(url, { ...init, headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" } });
    return { status: response.status, body: (await response.json()) as T };
  };
  return { call, api, token };
}
