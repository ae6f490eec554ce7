// The flows' `test` and `expect`. Each worker starts its own dev-service in test mode on a port the
// system picks, serving the one client build, and the flows' `baseURL` (and so `page`, `request`,
// the request log and every test control) points at it: flows in different workers never share a
// reset, a scripted turn or a log.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { test as base } from "@playwright/test";

export * from "@playwright/test";

export interface ServiceOptions {
  /** The built client the services serve. */
  dist: string;
  /** A benchmark build of the client (unminified, with its render counter shown to the page). */
  benchBuild: boolean;
}

export const test = base.extend<object, ServiceOptions & { service: string }>({
  dist: ["build/e2e-dist", { scope: "worker", option: true }],
  benchBuild: [false, { scope: "worker", option: true }],
  service: [
    async ({ dist }, provide, workerInfo) => {
      const child = spawn(process.execPath, ["--import", "tsx", "dev-service/main.ts", "--test", "--dist", dist], {
        env: { ...process.env, PORT: "0" },
        stdio: ["ignore", "pipe", "pipe"],
      });
      // A worker that dies without tearing down must not leave its service running.
      const stopOnExit = () => child.kill("SIGKILL");
      process.on("exit", stopOnExit);
      const label = `[dev-service ${workerInfo.workerIndex}]`;
      createInterface({ input: child.stderr }).on("line", (line) => process.stderr.write(`${label} ${line}\n`));
      const lines = createInterface({ input: child.stdout });
      const address = await new Promise<string>((resolve, reject) => {
        lines.on("line", (line) => {
          const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
          if (listening) resolve(listening[1]);
        });
        child.once("exit", (code) => reject(new Error(`${label} ended before listening (exit ${code})`)));
      });
      await provide(address);
      process.off("exit", stopOnExit);
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        await once(child, "exit");
      }
    },
    // Its start (a TypeScript service on a loaded machine) must not eat the first flow's time.
    { scope: "worker", timeout: 60_000 },
  ],
  baseURL: async ({ service }, provide) => provide(service),
});
