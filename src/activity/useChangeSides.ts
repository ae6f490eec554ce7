import { useEffect, useState } from "react";
import { versionPath, versionsFetch, versionsPath, type VersionApi } from "./versions";

export type CellChangeRef = { id: string; name: string; made?: boolean; from?: string | null; to?: string | null };

export type ChangeSides = {
  loading: boolean;
  error: string | null;
  before: unknown;
  after: unknown;
  latest: string | null;
};

const EMPTY: ChangeSides = { loading: true, error: null, before: null, after: null, latest: null };

/** The newest version reference of a cell, or null when it can't be read. */
export async function newestRef(api: VersionApi, cellId: string): Promise<string | null> {
  try {
    const body = (await versionsFetch(api, versionsPath(cellId, 1))) as { versions?: { ref?: unknown }[] } | null;
    const ref = body?.versions?.[0]?.ref;
    return typeof ref === "string" ? ref : null;
  } catch {
    return null;
  }
}

export function useChangeSides(api: VersionApi, cell: CellChangeRef): ChangeSides {
  const [sides, setSides] = useState<ChangeSides>(EMPTY);
  const { serverBaseUrl, authToken } = api;
  const { id, from, to } = cell;
  useEffect(() => {
    let current = true;
    setSides(EMPTY);
    const source = { serverBaseUrl, authToken };
    const read = (ref: string | null | undefined) => (ref ? versionsFetch(source, versionPath(id, ref)) : Promise.resolve(null));
    Promise.all([read(from), read(to), newestRef(source, id)]).then(
      ([before, after, latest]) => {
        if (current) setSides({ loading: false, error: null, before, after, latest });
      },
      (error: unknown) => {
        if (current) setSides({ loading: false, error: error instanceof Error ? error.message : String(error), before: null, after: null, latest: null });
      },
    );
    return () => {
      current = false;
    };
  }, [serverBaseUrl, authToken, id, from, to]);
  return sides;
}
