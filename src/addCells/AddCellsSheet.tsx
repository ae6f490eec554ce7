import { useEffect, useRef, useState, type ReactNode } from "react";
import { SheetCard } from "../ui/SheetCard";
import { useEscapeLayer } from "../ui/escapeLayers";
import { DockEdge } from "../ui/DockEdge";
import { ProviderGlyph } from "../cells/ProviderGlyph";
import { providersApi } from "../lib/api/cells";
import { membersApi } from "../lib/api/people";
import { errorText } from "../lib/apiFetch";
import type { Cell } from "../lib/types";
import { findProvider, planGrid, type AssetType, type SheetProvider } from "./addCellsModel";
import { ProviderPage } from "./ProviderPage";
import { CrudView } from "./CrudView";

export type AddCellsSheetProps = {
  open: boolean;
  initialProviderId?: string | null;
  orgId: string;
  sceneId: string;
  existingAssets: Cell[];
  onClose: () => void;
  docked?: boolean;
  onShowJob?: () => void;
  onAssetAdded?: (cell: Cell) => void;
  onCreated?: (cell: Cell) => void;
  onAssetRemoved?: (cellId: string) => void;
};

export type SheetView =
  | { kind: "grid" }
  | { kind: "provider"; provider: SheetProvider; typeId: string }
  | { kind: "crud"; provider: SheetProvider; type: AssetType };

const firstType = (provider: SheetProvider): string => provider.assetTypes?.[0]?.id ?? "";
const asList = (value: unknown): SheetProvider[] | null => (Array.isArray(value) ? (value as SheetProvider[]) : null);

export function AddCellsSheet(props: AddCellsSheetProps) {
  const { open, initialProviderId = null, orgId, sceneId, docked = false, onClose, onShowJob } = props;
  const cached = providersApi.cached(orgId);
  const [providers, setProviders] = useState<SheetProvider[] | null>(asList(cached.providers));
  const [catalog, setCatalog] = useState<SheetProvider[] | null>(asList(cached.catalog));
  const [error, setError] = useState<string | null>(null);
  const [teamSize, setTeamSize] = useState<number | null>(null);
  const [view, setView] = useState<SheetView>({ kind: "grid" });
  const [search, setSearch] = useState("");
  const [fullWindow, setFullWindow] = useState(false);
  const handled = useRef<string | null>(null);

  // Every opening starts at the grid with an empty search, before anything is drawn.
  const [openedFor, setOpenedFor] = useState(false);
  if (open !== openedFor) {
    setOpenedFor(open);
    if (open) {
      setView({ kind: "grid" });
      setSearch("");
    } else {
      setFullWindow(false);
      handled.current = null;
    }
  }

  useEffect(() => {
    if (!open) return;
    let current = true;
    membersApi
      .list(orgId)
      .then((list) => current && setTeamSize(Array.isArray(list) ? list.length : null))
      .catch(() => current && setTeamSize(null));
    const known = providersApi.cached(orgId);
    if (known.providers) setProviders((list) => list ?? asList(known.providers));
    if (known.catalog) setCatalog((list) => list ?? asList(known.catalog));
    void (async () => {
      try {
        const list = await providersApi.list(orgId);
        if (current) {
          setProviders(list as SheetProvider[]);
          setError(null);
        }
      } catch (e) {
        if (current) setError(errorText(e));
      }
      const more = await providersApi.catalog(orgId).catch(() => []);
      if (current) setCatalog(more as SheetProvider[]);
    })();
    return () => {
      current = false;
    };
  }, [open, orgId, sceneId]);

  // The provider named by the address may arrive with either list: try again as each lands.
  useEffect(() => {
    if (!open || !initialProviderId || handled.current === initialProviderId) return;
    const provider = findProvider(initialProviderId, providers, catalog);
    if (!provider) return;
    handled.current = initialProviderId;
    setView({ kind: "provider", provider, typeId: firstType(provider) });
  }, [open, initialProviderId, providers, catalog]);

  const refreshProviders = async (): Promise<SheetProvider[] | null> => {
    try {
      const list = asList(await providersApi.list(orgId));
      if (list) {
        setProviders(list);
        setError(null);
      }
      return list;
    } catch (e) {
      setError(errorText(e));
      return null;
    }
  };

  const showProvider = (provider: SheetProvider, typeId = firstType(provider)) => setView({ kind: "provider", provider, typeId });
  const back = view.kind === "provider" ? () => setView({ kind: "grid" }) : view.kind === "crud" ? () => showProvider(view.provider, view.type.id) : undefined;
  const title =
    view.kind === "grid"
      ? "Add cells"
      : view.kind === "provider"
        ? view.provider.name
        : view.type.crud?.create?.buttonLabel || `Add ${view.type.name}`;

  const body = (
    <>
      {view.kind === "grid" ? (
        <ProviderGrid
          providers={providers}
          catalog={catalog}
          error={error}
          search={search}
          onSearch={setSearch}
          onPick={(provider) => showProvider(provider)}
        />
      ) : null}
      {view.kind === "provider" ? (
        <ProviderPage
          provider={view.provider}
          typeId={view.typeId}
          orgId={orgId}
          sceneId={sceneId}
          existingAssets={props.existingAssets}
          onType={(typeId) => showProvider(view.provider, typeId)}
          onCreate={(type) => setView({ kind: "crud", provider: view.provider, type })}
          onAssetAdded={props.onAssetAdded}
          onAssetRemoved={props.onAssetRemoved}
        />
      ) : null}
      {view.kind === "crud" ? (
        <CrudView
          key={`${view.provider.id}/${view.type.id}`}
          provider={view.provider}
          assetType={view.type}
          orgId={orgId}
          sceneId={sceneId}
          teamSize={teamSize}
          onBack={() => showProvider(view.provider, view.type.id)}
          onRefreshProviders={refreshProviders}
          onCreated={(cell) => {
            props.onAssetAdded?.(cell);
            props.onCreated?.(cell);
            showProvider(view.provider, view.type.id);
          }}
        />
      ) : null}
    </>
  );

  if (!docked) {
    return (
      <SheetCard item={open ? { id: `add-cells-${sceneId}` } : null} size="list" title={title} onBack={back} onClose={onClose} className="add-cells-sheet">
        {() => body}
      </SheetCard>
    );
  }
  return (
    <DockedPanel open={open} fullWindow={fullWindow} onFullWindow={setFullWindow} title={title} onBack={back} onShowJob={onShowJob} onClose={onClose}>
      {body}
    </DockedPanel>
  );
}

function DockedPanel(props: {
  open: boolean;
  fullWindow: boolean;
  onFullWindow: (on: boolean) => void;
  title: string;
  onBack?: () => void;
  onShowJob?: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  const { open, fullWindow, onFullWindow, title, onBack, onShowJob, onClose, children } = props;
  useEscapeLayer(open, onClose);
  return (
    <aside
      className={`add-cells-dock docked-panel${open ? " open" : ""}${fullWindow ? " full-window" : ""}`}
      aria-label="Add to scene"
      hidden={!open}
    >
      <DockEdge open={open} onCollapse={onClose} />
      <header className="add-cells-dock-head">
        {onBack ? (
          <button type="button" aria-label="Back" onClick={onBack}>
            ‹
          </button>
        ) : null}
        <span className="add-cells-dock-title">{title}</span>
        {onShowJob ? (
          <button type="button" onClick={onShowJob}>
            Job
          </button>
        ) : null}
        <button type="button" onClick={() => onFullWindow(!fullWindow)}>
          {fullWindow ? "Back beside the scene" : "Full screen"}
        </button>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </header>
      {open ? <div className="add-cells-dock-body">{children}</div> : null}
    </aside>
  );
}

function ProviderGrid(props: {
  providers: SheetProvider[] | null;
  catalog: SheetProvider[] | null;
  error: string | null;
  search: string;
  onSearch: (text: string) => void;
  onPick: (provider: SheetProvider) => void;
}) {
  const { providers, catalog, error, search, onSearch, onPick } = props;
  const plan = planGrid(providers, catalog, search);
  const tile = (provider: SheetProvider, dim: boolean) => (
    <button
      key={provider.id}
      type="button"
      className={dim ? "add-cells-tile dim" : "add-cells-tile"}
      onClick={() => onPick(provider)}
    >
      <ProviderGlyph provider={provider} size={56} showConnected={false} />
      <span className="add-cells-tile-name">{provider.name}</span>
    </button>
  );
  return (
    <div className="add-cells-grid-view">
      <input
        className="add-cells-search"
        type="search"
        placeholder="Search providers and assets…"
        aria-label="Search providers and assets"
        autoFocus
        value={search}
        onChange={(e) => onSearch(e.target.value)}
      />
      {error ? (
        <p className="add-cells-error" role="alert">
          {error}
        </p>
      ) : null}
      {plan.noMatch ? <p className="add-cells-note">{`No providers match "${search}".`}</p> : null}
      <div className="add-cells-grid" aria-label="Providers">
        {plan.providers
          ? plan.providers.map((p) => tile(p, plan.dimUnconnected && p.requiresConnection === true && !p.connected))
          : Array.from({ length: 8 }, (_, i) => <span key={i} className="add-cells-tile placeholder" aria-hidden="true" />)}
      </div>
      {plan.catalog.length > 0 ? (
        <>
          <div className="add-cells-divider">
            More integrations <span className="add-cells-count">{plan.catalogLabel}</span>
          </div>
          <div className="add-cells-grid" aria-label="More integrations">
            {plan.catalog.map((p) => tile(p, false))}
          </div>
        </>
      ) : null}
    </div>
  );
}
