import { useEffect, useRef, useState, type CSSProperties, type MouseEvent } from "react";
import { Icon } from "../icons/Icon";
import { hexColor } from "../ui/colors";
import { cellsApi, providersApi } from "../lib/api/cells";
import { errorText } from "../lib/apiFetch";
import type { Cell } from "../lib/types";
import { startPartDrag } from "../cells/partDrop";
import { useContextMenu } from "../ui/ContextMenuProvider";
import {
  addedFromCells,
  deleteQuestion,
  deleteWord,
  itemMatches,
  type AssetType,
  type BrowseItem,
  type BrowseResult,
  type CrudAnswer,
  type SheetProvider,
} from "./addCellsModel";

export type ProviderPageProps = {
  provider: SheetProvider;
  typeId: string;
  orgId: string;
  sceneId: string;
  existingAssets: Cell[];
  onType: (typeId: string) => void;
  onCreate: (type: AssetType) => void;
  onAssetAdded?: (cell: Cell) => void;
  onAssetRemoved?: (cellId: string) => void;
};

type Busy = "adding" | "removing" | "deleting";
const BUSY_TEXT: Record<Busy, string> = { adding: "Adding…", removing: "Removing…", deleting: "Removing…" };

export function ProviderPage(props: ProviderPageProps) {
  const { provider, typeId, orgId, sceneId, existingAssets, onType, onCreate, onAssetAdded, onAssetRemoved } = props;
  const types = provider.assetTypes ?? [];
  const type = types.find((t) => t.id === typeId) ?? types[0];
  const [items, setItems] = useState<BrowseItem[] | null>(null);
  const [needsConnection, setNeedsConnection] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [filter, setFilter] = useState("");
  const [added, setAdded] = useState<Map<string, string>>(new Map());
  // Busy per item, so two quick clicks on different rows never lose track of either.
  const [busy, setBusy] = useState<Map<string, Busy>>(new Map());
  const busyRef = useRef(busy);
  busyRef.current = busy;
  const addedRef = useRef(added);
  addedRef.current = added;
  const { open: openMenu } = useContextMenu();

  const typeKey = type?.id;
  useEffect(() => {
    if (!typeKey) return;
    let current = true;
    setItems(null);
    setError(null);
    setNeedsConnection(false);
    providersApi
      .browse({ orgId, sceneId, provider: provider.id, type: typeKey })
      .then((raw) => {
        if (!current) return;
        const answer = raw as BrowseResult | null;
        setItems(Array.isArray(answer?.items) ? (answer.items as BrowseItem[]) : []);
        setNeedsConnection(answer?.needsConnection === true);
      })
      .catch((e: unknown) => current && setError(errorText(e)));
    return () => {
      current = false;
    };
  }, [orgId, sceneId, provider.id, typeKey]);

  useEffect(() => {
    if (typeKey) setAdded((map) => addedFromCells(existingAssets, provider.id, typeKey, map));
  }, [existingAssets, provider.id, typeKey]);

  if (!type) return <p className="add-cells-empty">Nothing to add from {provider.name}.</p>;
  const typeWord = type.name.toLowerCase();
  const tint = hexColor(provider.color) ?? "var(--color-accent)";

  const setItemBusy = (key: string, state: Busy | null) =>
    setBusy((map) => {
      const next = new Map(map);
      if (state) next.set(key, state);
      else next.delete(key);
      return next;
    });

  const add = async (item: BrowseItem): Promise<Cell | null> => {
    if (addedRef.current.has(item.id) || busyRef.current.has(item.id)) return null;
    busyRef.current = new Map(busyRef.current).set(item.id, "adding");
    setItemBusy(item.id, "adding");
    try {
      const cell = (await cellsApi.create(sceneId, {
        name: item.name,
        type: `${provider.id}/${type.id}`,
        externalId: item.id,
        accountId: item.accountId,
        metadata: item.metadata,
      })) as Cell;
      setAdded((map) => new Map(map).set(item.id, cell.id));
      onAssetAdded?.(cell);
      return cell;
    } catch (e) {
      setError(errorText(e));
      return null;
    } finally {
      setItemBusy(item.id, null);
    }
  };

  const remove = async (item: BrowseItem) => {
    const cellId = addedRef.current.get(item.id);
    if (!cellId || busyRef.current.has(item.id)) return;
    setAdded((map) => {
      const next = new Map(map);
      next.delete(item.id);
      return next;
    });
    setItemBusy(item.id, "removing");
    try {
      await cellsApi.remove(sceneId, cellId);
      onAssetRemoved?.(cellId);
    } catch (e) {
      setAdded((map) => new Map(map).set(item.id, cellId));
      setError(errorText(e));
    } finally {
      setItemBusy(item.id, null);
    }
  };

  const deleteAtProvider = async (item: BrowseItem) => {
    if (busyRef.current.has(item.id)) return;
    if (!window.confirm(deleteQuestion(type.crud?.delete?.confirm, item.name))) return;
    setItemBusy(item.id, "deleting");
    try {
      const answer = (await providersApi.crud({
        orgId,
        sceneId,
        provider: provider.id,
        type: type.id,
        operation: "delete",
        itemId: item.id,
        accountId: item.accountId,
        parentId: item.parentId,
      })) as CrudAnswer;
      if (answer && typeof answer.error === "string" && answer.error) throw new Error(answer.error);
      setItems((list) => list?.filter((i) => i.id !== item.id) ?? list);
      const cellId = addedRef.current.get(item.id);
      if (cellId) {
        setAdded((map) => {
          const next = new Map(map);
          next.delete(item.id);
          return next;
        });
        onAssetRemoved?.(cellId);
      }
    } catch (e) {
      setError(errorText(e));
    } finally {
      setItemBusy(item.id, null);
    }
  };

  const deletion = type.crud?.delete;
  const menuFor = (item: BrowseItem) => [
    { label: deleteWord(deletion?.confirm), danger: true, onSelect: () => void deleteAtProvider(item) },
  ];
  const shown = items?.filter((item) => itemMatches(item, filter)) ?? [];
  const create = type.crud?.create;

  return (
    <div className="add-cells-provider">
      {types.length > 0 ? (
        <div className="add-cells-tabs" role="tablist">
          {types.map((t) => (
            <button key={t.id} type="button" role="tab" aria-selected={t.id === type.id} onClick={() => onType(t.id)}>
              <Icon name={t.icon} size={13} /> {t.name}
            </button>
          ))}
        </div>
      ) : null}
      {type.hasSearch === false ? null : (
        <input
          className="add-cells-filter"
          type="search"
          placeholder={`Filter ${typeWord}…`}
          aria-label={`Filter ${typeWord}`}
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
        />
      )}
      {error ? (
        <p className="add-cells-error" role="alert">
          {error}
        </p>
      ) : null}
      {items === null && !error ? <p className="add-cells-note">Loading…</p> : null}
      {items !== null && needsConnection ? (
        <p className="add-cells-note">{`Connect ${provider.name} to browse ${typeWord}.`}</p>
      ) : null}
      {items !== null && !needsConnection && shown.length === 0 ? <p className="add-cells-note">{`No ${typeWord} yet.`}</p> : null}
      <ul className="add-cells-items">
        {shown.map((item) => {
          const ticked = added.has(item.id);
          const state = busy.get(item.id);
          const chip = { color: tint, background: `color-mix(in srgb, ${tint} 18%, transparent)` } as CSSProperties;
          return (
            <li key={item.id} className="add-cells-item">
              <button
                type="button"
                role="checkbox"
                aria-checked={ticked}
                disabled={state !== undefined}
                className="add-cells-row"
                onClick={() => void (ticked ? remove(item) : add(item))}
                onContextMenu={
                  deletion
                    ? (e: MouseEvent) => {
                        e.preventDefault();
                        openMenu(e, menuFor(item));
                      }
                    : undefined
                }
                onPointerDown={(e) => {
                  if (ticked || state) return;
                  startPartDrag(e, {
                    sourceId: "",
                    sourceName: provider.name,
                    ref: item.id,
                    name: item.name,
                    becomes: type.name,
                    make: () => add(item),
                  });
                }}
              >
                <span className={ticked ? "add-cells-tick ticked" : "add-cells-tick"} aria-hidden="true" />
                <span className="add-cells-chip" style={chip} aria-hidden="true">
                  <Icon name={type.icon} size={14} />
                </span>
                <span className="add-cells-text">
                  <span className="add-cells-name">{item.name}</span>
                  {item.description ? <span className="add-cells-desc">{item.description}</span> : null}
                </span>
                {state ? <span className="add-cells-busy">{BUSY_TEXT[state]}</span> : null}
              </button>
              {deletion ? (
                <button
                  type="button"
                  className="add-cells-more"
                  aria-label={`Actions for ${item.name}`}
                  disabled={state !== undefined}
                  onClick={(e) => openMenu(e, menuFor(item))}
                >
                  ⋯
                </button>
              ) : null}
            </li>
          );
        })}
      </ul>
      {create ? (
        <button type="button" className="add-cells-create" onClick={() => onCreate(type)}>
          <span aria-hidden="true">+</span>
          <span className="add-cells-create-text">
            <span>{create.buttonLabel || `Connect ${provider.name}`}</span>
            {create.buttonSubtitle ? <span className="add-cells-desc">{create.buttonSubtitle}</span> : null}
          </span>
          <span aria-hidden="true">›</span>
        </button>
      ) : null}
    </div>
  );
}
