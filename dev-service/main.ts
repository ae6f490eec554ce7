// Starts dev-service: `npx tsx dev-service/main.ts [--dev] [--test] [--dist <dir>]`, port from PORT.
import { serve } from "@hono/node-server";
import { createApp } from "./app.ts";

interface Settings {
  port: number;
  dev: boolean;
  test: boolean;
  distDir: string;
}

function parseSettings(argv: string[], env: NodeJS.ProcessEnv): Settings {
  const settings: Settings = {
    port: 8787,
    dev: env.TOVREL_DEV === "1",
    test: env.TOVREL_TEST === "1",
    distDir: env.TOVREL_DIST || "dist",
  };
  if (env.PORT !== undefined && env.PORT !== "") {
    const port = Number(env.PORT);
    if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`PORT is not a port number: ${env.PORT}`);
    settings.port = port;
  }
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--dev") settings.dev = true;
    else if (arg === "--test") settings.test = true;
    else if (arg === "--dist" && argv[i + 1]) settings.distDir = argv[++i];
    else throw new Error(`unknown argument: ${arg}`);
  }
  return settings;
}

function main(): void {
  let settings: Settings;
  try {
    settings = parseSettings(process.argv.slice(2), process.env);
  } catch (error) {
    console.error(`[dev-service] ${(error as Error).message}`);
    process.exit(2);
  }
  const { app, schedules, meetings } = createApp(settings);
  schedules.start();
  const server = serve({ fetch: app.fetch, hostname: "127.0.0.1", port: settings.port }, (info) => {
    const modes = [settings.test ? "test" : settings.dev ? "dev" : null].filter(Boolean).join(", ");
    console.log(`[dev-service] listening on http://127.0.0.1:${info.port}${modes ? ` (${modes})` : ""}, serving ${settings.distDir}`);
  });
  server.on("upgrade", meetings.upgrade);
  server.on("error", (error: Error) => {
    console.error(`[dev-service] cannot listen on 127.0.0.1:${settings.port}: ${error.message}`);
    process.exit(1);
  });
  const stop = () => {
    // Open event streams would keep close() waiting forever.
    if ("closeAllConnections" in server) server.closeAllConnections();
    server.close(() => process.exit(0));
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

main();
