import { postForm } from "../apiFetch";
import { getServerBase, getSessionToken } from "../server";
import { get, send, seg, q, onlySet } from "./request";

export const cellsApi = {
  reach: (sceneId: string, cellId: string) => get(`/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}/reach`),
  setReach: (sceneId: string, cellId: string, body: Record<string, unknown>) =>
    send("PUT", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}/reach`, body),
  createFromPart: (sceneId: string, from: string, viewConfig?: Record<string, unknown>) =>
    send<{ id: string }>(
      "POST",
      `/api/scenes/${seg(sceneId)}/assets`,
      viewConfig === undefined ? { from } : { from, view_config: viewConfig },
    ),
  create: (
    sceneId: string,
    cell: {
      name: string;
      type: string;
      externalId: string;
      accountId?: string | null;
      metadata?: Record<string, unknown> | null;
      view_config?: Record<string, unknown> | null;
    },
  ) =>
    send<{ id: string }>("POST", `/api/scenes/${seg(sceneId)}/assets`, {
      name: cell.name,
      description: "",
      type: cell.type,
      externalId: cell.externalId,
      ...onlySet({ accountId: cell.accountId, metadata: cell.metadata, view_config: cell.view_config }),
    }),
  async fieldOptions(sceneId: string, cellId: string): Promise<Record<string, unknown>> {
    const answer = await get<{ options?: Record<string, unknown> }>(
      `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}/field-options`,
    );
    return answer.options ?? {};
  },
  update: (
    sceneId: string,
    cellId: string,
    change: { fields?: Record<string, unknown>; name?: string; commit?: boolean },
  ) => {
    const body: Record<string, unknown> = onlySet({ fields: change.fields, name: change.name });
    if (change.commit !== undefined) body.commit = change.commit;
    return send("PATCH", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}`, body);
  },
  remove: (sceneId: string, cellId: string) => send("DELETE", `/api/scenes/${seg(sceneId)}/assets/${seg(cellId)}`),
};

export const brandApi = {
  get: (sceneId: string) => get(`/api/scenes/${seg(sceneId)}/brand`),
  save: (sceneId: string, brand: Record<string, unknown> | null | undefined) =>
    send("PUT", `/api/scenes/${seg(sceneId)}/brand`, { brand: brand ?? {} }),
  check: (sceneId: string, brand: Record<string, unknown>) =>
    send("POST", `/api/scenes/${seg(sceneId)}/brand/check`, { brand }),
  draft(sceneId: string, input: { website?: string; links?: string; prompt?: string; files?: File[] }) {
    const form = new FormData();
    if (input.website) form.append("website", input.website);
    if (input.links) form.append("links", input.links);
    if (input.prompt) form.append("prompt", input.prompt);
    for (const file of input.files ?? []) form.append("files", file, file.name);
    return postForm(`/api/scenes/${seg(sceneId)}/brand/draft`, form);
  },
  uploadLogo(sceneId: string, file: File) {
    const form = new FormData();
    form.append("file", file, file.name);
    return postForm(`/api/scenes/${seg(sceneId)}/brand/logo`, form);
  },
};

export const actionsApi = {
  run: (
    cellId: string,
    action: string,
    { itemExternalId, sceneId, promptValue }: { itemExternalId?: string; sceneId?: string; promptValue?: string },
  ) =>
    send("POST", `/api/assets/${seg(cellId)}/actions/${seg(action)}`, {
      item_external_id: itemExternalId,
      scene_id: sceneId,
      prompt_value: promptValue,
    }),
};

type AssetTypeList = { id: string; assetTypes?: { id: string; configFields?: unknown[] }[] }[];
let assetTypes: Promise<AssetTypeList> | null = null;

export const assetTypesApi = {
  /** `typeId` is "{provider}/{type}"; the type list is fetched once per page. */
  async configFields(typeId: string): Promise<unknown[]> {
    if (!assetTypes) {
      const pending = get<AssetTypeList>("/api/asset-types");
      assetTypes = pending;
      pending.catch(() => {
        if (assetTypes === pending) assetTypes = null;
      });
    }
    const list = await assetTypes;
    const cut = typeId.indexOf("/");
    const providerId = cut < 0 ? typeId : typeId.slice(0, cut);
    const typePart = cut < 0 ? "" : typeId.slice(cut + 1);
    const provider = Array.isArray(list) ? list.find((entry) => entry.id === providerId) : undefined;
    const type = provider?.assetTypes?.find((entry) => entry.id === typePart);
    return type?.configFields ?? [];
  },
};

type ProviderCache = { providers?: unknown[]; catalog?: unknown };
const providerCache = new Map<string, ProviderCache>();

function remember(orgId: string, entry: ProviderCache): void {
  providerCache.set(orgId, { ...providerCache.get(orgId), ...entry });
}

export type BrowseQuery = {
  provider: string;
  orgId: string;
  type: string;
  sceneId?: string;
  accountId?: string;
  parentId?: string;
  parentIds?: string[];
};

export type CrudRequest = {
  provider: string;
  orgId: string;
  sceneId?: string;
  type: string;
  operation: string;
  itemId?: string;
  accountId?: string;
  parentId?: string;
  fields?: Record<string, unknown>;
  audience?: string;
  name?: string;
};

export const providersApi = {
  async list(orgId: string): Promise<unknown> {
    const answer = await get(`/api/providers?orgId=${q(orgId)}`);
    if (Array.isArray(answer)) remember(orgId, { providers: answer });
    return answer;
  },
  async catalog(orgId: string): Promise<unknown> {
    const answer = await get(`/api/mcp/catalog?orgId=${q(orgId)}`);
    remember(orgId, { catalog: answer });
    return answer;
  },
  cached: (orgId: string): ProviderCache => providerCache.get(orgId) ?? {},
  async prefetch(orgId: string): Promise<void> {
    const known = providerCache.get(orgId) ?? {};
    // Prefetch failures are ignored: the sheet asks again when it opens.
    await Promise.all([
      known.providers === undefined ? providersApi.list(orgId).catch(() => undefined) : undefined,
      known.catalog === undefined ? providersApi.catalog(orgId).catch(() => undefined) : undefined,
    ]);
  },
  browse(query: BrowseQuery) {
    const params = new URLSearchParams({ orgId: query.orgId, type: query.type });
    if (query.sceneId) params.set("sceneId", query.sceneId);
    if (query.accountId) params.set("accountId", query.accountId);
    if (query.parentId) params.set("parentId", query.parentId);
    if (query.parentIds && query.parentIds.length > 0) params.set("parentIds", query.parentIds.join(","));
    return get(`/api/providers/${seg(query.provider)}/browse?${params}`);
  },
  crud({ provider, ...request }: CrudRequest) {
    return send(
      "POST",
      `/api/providers/${seg(provider)}/crud`,
      onlySet({
        orgId: request.orgId,
        sceneId: request.sceneId,
        type: request.type,
        operation: request.operation,
        itemId: request.itemId,
        accountId: request.accountId,
        parentId: request.parentId,
        fields: request.fields,
        audience: request.audience,
        name: request.name,
      }),
    );
  },
  oauthStartUrl(provider: string, orgId: string, service?: string, audience?: string): string {
    const params = new URLSearchParams({ orgId });
    const token = getSessionToken();
    if (token) params.set("token", token);
    if (service) params.set("service", service);
    if (audience) params.set("audience", audience);
    params.set("client", "web");
    return `${getServerBase()}/auth/${seg(provider)}?${params}`;
  },
};

