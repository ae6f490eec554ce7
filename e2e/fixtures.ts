// The flows' `test` and `expect`. Each worker starts its own dev-service in test mode on a free port,
// serving the one client build, and the flows' `baseURL` (and so `page`, `request`,
// the request log and every test control) points at it: flows in different workers never share a
// reset, a scripted turn or a log.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { createServer } from "node:net";
import { createInterface } from "node:readline";
import { test as base } from "@playwright/test";

export * from "@playwright/test";

export interface ServiceOptions {
  /** The built client the services serve. */
  dist: string;
  /** A benchmark build of the client (unminified, with its render counter shown to the page). */
  benchBuild: boolean;
}

type Started = { child: ChildProcess; address: string };

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => resolve(port));
    });
  });
}

/** dev-service in test mode on `port`, once it listens; null when the port was taken meanwhile. */
async function startService(dist: string, port: number, label: string): Promise<Started | null> {
  const child = spawn(process.execPath, ["--import", "tsx", "dev-service/main.ts", "--test", "--dist", dist], {
    env: { ...process.env, PORT: String(port) },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let taken = false;
  createInterface({ input: child.stderr }).on("line", (line) => {
    if (line.includes("cannot listen")) taken = true;
    else process.stderr.write(`${label} ${line}\n`);
  });
  const lines = createInterface({ input: child.stdout });
  return new Promise((resolve, reject) => {
    lines.on("line", (line) => {
      const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
      if (listening) resolve({ child, address: listening[1] });
    });
    child.once("exit", (code) => (taken ? resolve(null) : reject(new Error(`${label} ended before listening (exit ${code})`))));
  });
}

export const test = base.extend<object, ServiceOptions & { service: string }>({
  dist: ["build/e2e-dist", { scope: "worker", option: true }],
  benchBuild: [false, { scope: "worker", option: true }],
  service: [
    async ({ dist }, provide, workerInfo) => {
      const label = `[dev-service ${workerInfo.workerIndex}]`;
      // The service lets a client on http://localhost at its own port in as a second origin, so it
      // must know its port before it listens: one probed free here, again if another took it first.
      let started: Started | null = null;
      for (let attempt = 0; !started; attempt++) {
        started = await startService(dist, await freePort(), label);
        if (!started && attempt === 4) throw new Error(`${label} found no free port`);
      }
      const { child, address } = started;
      // A worker that dies without tearing down must not leave its service running.
      const stopOnExit = () => child.kill("SIGKILL");
      process.on("exit", stopOnExit);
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
