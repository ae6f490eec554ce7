import { cellsApi, providersApi } from "../lib/api/cells";
import { fieldText, type FieldValues } from "../cells/configFields";
import type { Cell } from "../lib/types";
import type { AssetType, BrowseItem, CreateDeclaration, CrudAnswer, SheetProvider } from "./addCellsModel";

export type Audience = "mine" | "shared";
export type Flow = "connect" | "unsupported" | "form";

export const POLL_MS = 2_000;
export const WAIT_LIMIT_MS = 300_000;

/** Where the setup of flows this client cannot run is finished; a build setting. */
export const SETUP_APP_URL: string =
  (import.meta.env.VITE_TOVREL_SETUP_APP_URL as string | undefined) || "https://tovrel.app/setup";

export function chooseFlow(create: CreateDeclaration | undefined): Flow {
  const method = create?.method ?? "form";
  if (method === "oauth") return "connect";
  if (method === "device_code" || method === "qr_scan") return "unsupported";
  if (method === "form" && (create?.fields ?? []).some((f) => f?.type?.kind === "oauth")) return "connect";
  return "form";
}

export function unsupportedText(method: string): string {
  return `This flow (${method.replace(/_/g, " ")}) isn't supported in the desktop client yet — open the iOS app or ${SETUP_APP_URL} to complete setup.`;
}

/** Which sign-in to open and for which service: the declaration, then its first oauth field, then the provider. */
export function connectTarget(provider: SheetProvider, create: CreateDeclaration | undefined): { signIn: string; service: string } {
  const field = (create?.fields ?? []).find((f) => f?.type?.kind === "oauth")?.type;
  return {
    signIn: create?.oauthProvider || field?.provider || provider.oauthProvider || provider.id,
    service: create?.service || field?.service || provider.id,
  };
}

export function defaultAudience(provider: SheetProvider): Audience {
  if (provider.defaultAudience === "mine" || provider.defaultAudience === "shared") return provider.defaultAudience;
  return provider.authType === "oauth" ? "mine" : "shared";
}

export type CreateContext = { provider: SheetProvider; type: AssetType; orgId: string; sceneId: string };

/** Creates the item at the provider; the service's `error`, else its `message`, else "Create failed" when no item came back. */
export async function createItem(ctx: CreateContext, values: FieldValues, audience?: Audience): Promise<BrowseItem> {
  const name = fieldText(values.name);
  const answer = (await providersApi.crud({
    orgId: ctx.orgId,
    sceneId: ctx.sceneId,
    provider: ctx.provider.id,
    type: ctx.type.id,
    operation: "create",
    fields: values,
    name: name || undefined,
    audience,
  })) as CrudAnswer;
  if (typeof answer?.error === "string" && answer.error) throw new Error(answer.error);
  if (!answer?.item) throw new Error(typeof answer?.message === "string" && answer.message ? answer.message : "Create failed");
  return answer.item;
}

export async function cellForItem(ctx: CreateContext, item: BrowseItem): Promise<Cell> {
  return (await cellsApi.create(ctx.sceneId, {
    name: item.name,
    type: `${ctx.provider.id}/${ctx.type.id}`,
    externalId: item.id,
    accountId: item.accountId,
    metadata: item.metadata,
  })) as Cell;
}

export async function createItemCell(ctx: CreateContext, values: FieldValues, audience?: Audience): Promise<Cell> {
  return cellForItem(ctx, await createItem(ctx, values, audience));
}

export type WaitState = "idle" | "waiting" | "ended";

/**
 * Waits for a provider to show up connected: one poll at a time, every POLL_MS, until it is
 * connected or WAIT_LIMIT_MS have passed since the start. Stopping makes later answers do nothing.
 */
export class ConnectWait {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private run = 0;

  constructor(
    private readonly providerId: string,
    private readonly refresh: () => Promise<readonly { id: string; connected?: boolean }[] | null | undefined>,
    private readonly onState: (state: WaitState) => void,
    private readonly onConnected: () => void,
    private readonly now: () => number = Date.now,
  ) {}

  start(): void {
    this.stop();
    const run = ++this.run;
    const startedAt = this.now();
    this.onState("waiting");
    const tick = async () => {
      this.timer = null;
      // A failed poll does not end the wait; refresh() already made it the sheet's error.
      const list = await this.refresh().catch(() => null);
      if (run !== this.run) return;
      if (list?.some((p) => p.id === this.providerId && p.connected === true)) {
        this.run += 1;
        this.onConnected();
        return;
      }
      if (this.now() - startedAt > WAIT_LIMIT_MS) {
        this.run += 1;
        this.onState("ended");
        return;
      }
      this.timer = setTimeout(() => void tick(), POLL_MS);
    };
    this.timer = setTimeout(() => void tick(), POLL_MS);
  }

  stop(): void {
    this.run += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
