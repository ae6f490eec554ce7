import { useCallback, useEffect, useState } from "react";
import { list } from "./timeline";
import { clusterRuns, isBackgroundRefresh, restorePath, serviceJson, versionPath, versionsPath, type Layer, type Run, type Version, type VersionApi } from "./versions";

export const HISTORY_LIMIT = 60;

export type VersionHistory = {
  versions: Version[];
  rows: Version[];
  clusters: Run[];
  backgroundCount: number;
  liveWriter: { title: string } | null;
  loading: boolean;
  error: string | null;
  readVersion: (ref: string) => Promise<unknown>;
  restore: (ref: string, layers: Layer[]) => Promise<void>;
};

export function historyRows(versions: Version[], includeBackground: boolean): { rows: Version[]; backgroundCount: number } {
  const background = versions.filter(isBackgroundRefresh).length;
  return { rows: includeBackground ? versions : versions.filter((version) => !isBackgroundRefresh(version)), backgroundCount: background };
}

export function useVersionHistory({
  assetId,
  authToken,
  serverBaseUrl,
  includeBackground = false,
}: {
  assetId: string | null;
  authToken: string | null;
  serverBaseUrl: string;
  includeBackground?: boolean;
}): VersionHistory {
  const [versions, setVersions] = useState<Version[]>([]);
  const [liveWriter, setLiveWriter] = useState<{ title: string } | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    setVersions([]);
    setLiveWriter(null);
    if (!assetId || !authToken) return;
    let current = true;
    setLoading(true);
    setError(null);
    serviceJson({ serverBaseUrl, authToken }, versionsPath(assetId, HISTORY_LIMIT), {}, { alwaysJson: true, fallback: (status) => `Failed (${status})` }).then(
      (body) => {
        if (!current) return;
        const answer = (body ?? {}) as { versions?: unknown; live_writer?: { title: string } | null };
        setVersions(list<Version>(answer.versions).filter((version) => version && typeof version.ref === "string"));
        setLiveWriter(answer.live_writer ?? null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(failure instanceof Error ? failure.message : String(failure));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [assetId, authToken, serverBaseUrl, generation]);

  const readVersion = useCallback(
    (ref: string) => {
      const api: VersionApi = { serverBaseUrl, authToken };
      return serviceJson(api, versionPath(assetId ?? "", ref), {}, { alwaysJson: true, fallback: () => "Could not read that version" });
    },
    [assetId, authToken, serverBaseUrl],
  );

  const restore = useCallback(
    async (ref: string, layers: Layer[]) => {
      const api: VersionApi = { serverBaseUrl, authToken };
      await serviceJson(api, restorePath(assetId ?? ""), { method: "POST", body: JSON.stringify({ ref, layers }) }, { alwaysJson: true, fallback: () => "Restore failed" });
      setGeneration((n) => n + 1);
    },
    [assetId, authToken, serverBaseUrl],
  );

  const { rows, backgroundCount } = historyRows(versions, includeBackground);
  return { versions, rows, clusters: clusterRuns(rows), backgroundCount, liveWriter, loading, error, readVersion, restore };
}
