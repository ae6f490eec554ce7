import { useRef, type CSSProperties, type HTMLAttributes, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { Icon } from "../icons/Icon";
import { isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";
import type { Anchor } from "../conversationModel/anchors";
import { isFramedCell } from "./cellFrame";
import { isTitleHidden, shortRelativeTime } from "./cellFacts";
import { useCellContext } from "./CellContext";
import { CELL_SIZES, type CellSize } from "./cellSize";
import { hasExperience, isNoteCell } from "./experiences";
import { AssetExperienceFrame } from "./AssetExperienceFrame";
import { MarkdownView } from "./MarkdownView";
import { NoteTile } from "./NoteTile";
import { TileFrame } from "./TileFrame";
import { TileGlyph } from "./TileGlyph";
import { FromService } from "../ui/FromService";
import {
  cutAtParagraph,
  hexColor,
  readDocument,
  readImage,
  readListRows,
  readRecord,
  readStat,
  readTable,
  subtitleFor,
  tableRowAnchorName,
  type ListRow,
} from "./widgetData";

export type WidgetTileProps = {
  asset: Cell;
  size: CellSize;
  onClick?: () => void;
  dragHandleProps?: HTMLAttributes<HTMLDivElement>;
  selected?: boolean;
  readOnly?: boolean;
  selectMode?: boolean;
  anchors?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
};

/** The tile's right click reaches the menu inside it through this event on the tile itself. */
export const OPEN_CELL_MENU_EVENT = "tovrel:open-asset-menu";

type Limits = { doc: number; tableCols: number; tableRows: number; pairs: number; listRows: number };
const MEDIUM: Limits = { doc: 600, tableCols: 2, tableRows: 3, pairs: 3, listRows: 3 };
const LARGE: Limits = { doc: 2_400, tableCols: 3, tableRows: 8, pairs: 8, listRows: 8 };
const PROSE_OVER = 24;

/** A badge's colour: the text in it, on the same colour faded to 14 %. */
export function badgeStyle(color: string | undefined): CSSProperties | undefined {
  const hex = hexColor(color);
  return hex ? { color: hex, background: `color-mix(in srgb, ${hex} 14%, transparent)` } : undefined;
}

const insideLink = (target: EventTarget | null) => target instanceof Element && target.closest("a[href]") !== null;

function ShareBadge({ asset }: { asset: Cell }) {
  if (!asset.link_shared) return null;
  const quiet = asset.layer_slug === "shared";
  const title = quiet ? "Anyone with the link" : "Anyone with the link — hidden in the app";
  return (
    <span className={quiet ? "wt-share-badge" : "wt-share-badge wt-share-badge-loud"} title={title} aria-label={title} role="img">
      <Icon name="link" size={11} />
    </span>
  );
}

function HeadBadge({ data }: { data: Record<string, unknown> }) {
  const badge = data.badge;
  if (!isPlainRecord(badge) || typeof badge.text !== "string") return null;
  return (
    <span className="wt-head-badge" style={badgeStyle(typeof badge.color === "string" ? badge.color : undefined)}>
      {badge.text}
      {typeof badge.text_small === "string" ? <span className="wt-head-badge-small">{badge.text_small}</span> : null}
    </span>
  );
}

function ImagePreview({ data, compact }: { data: unknown; compact: boolean }) {
  const image = readImage(data);
  if (!image) return null;
  return (
    <div className={compact ? "wt-image-preview wt-image-preview-compact" : "wt-image-preview"}>
      <FromService>
        <img src={image.url} alt={image.alt ?? image.title ?? "Image preview"} loading="eager" decoding="async" />
      </FromService>
    </div>
  );
}

function rowAnchor(anchors: Anchor[], cellId: string, name: string): Anchor | undefined {
  return anchors.find((entry) => entry.asset_id === cellId && entry.anchor === name);
}

function AnchorChip({ anchor }: { anchor: Anchor }) {
  return <span className="wt-row-anchor-chip">{anchor.name || "✓"}</span>;
}

function TableFace({ data, limits, cellId, anchors }: { data: unknown; limits: Limits; cellId: string; anchors: Anchor[] }) {
  const table = readTable(data);
  if (!table) return null;
  const headers = table.headers.slice(0, limits.tableCols);
  const rows = table.rows.slice(0, limits.tableRows);
  return (
    <div className="wt-table">
      {headers.length > 0 ? (
        <div className="wt-table-head">
          {headers.map((header, index) => (
            <span key={index} className="wt-table-h">
              {header}
            </span>
          ))}
        </div>
      ) : null}
      {rows.map((row, index) => {
        const name = tableRowAnchorName(table.rowIds, index);
        const anchor = rowAnchor(anchors, cellId, name);
        return (
          <div key={index} className={anchor ? "wt-table-row anchored" : "wt-table-row"} data-anchor={name} data-target-asset-id={table.rowTargetAssetIds?.[index]}>
            {anchor ? <AnchorChip anchor={anchor} /> : null}
            {row.slice(0, limits.tableCols).map((value, column) => (
              <span key={column} className="wt-table-c" title={value}>
                {value}
              </span>
            ))}
          </div>
        );
      })}
      {table.totalRows > rows.length ? <div className="wt-table-more">+{table.totalRows - rows.length} more</div> : null}
    </div>
  );
}

function RecordFace({ data, limits, large }: { data: unknown; limits: Limits; large: boolean }) {
  const record = readRecord(data);
  if (!record) return null;
  const footer = record.footer?.find((entry) => entry.emphasized) ?? record.footer?.[0];
  return (
    <div className={large ? "wt-record wt-record-large" : "wt-record"}>
      {record.pairs.slice(0, limits.pairs).map((pair, index) => (
        <div key={index} className="wt-record-row">
          <span className="wt-record-key">{pair.key}</span>
          <span className="wt-record-val">{pair.value}</span>
        </div>
      ))}
      {footer ? (
        <div className="wt-record-footer">
          <span className="wt-record-key">{footer.label}</span>
          <span className="wt-record-stat">{footer.value}</span>
        </div>
      ) : null}
    </div>
  );
}

/** A detail the time rule leaves as it is and that runs long is prose, not a time or a tag. */
function listDetail(detail: string | undefined): { short?: string; prose?: string } {
  const relative = shortRelativeTime(detail);
  if (relative === undefined) return {};
  return relative === detail && relative.length > PROSE_OVER ? { prose: relative } : { short: relative };
}

function ListLine({ row, anchor, detail }: { row: ListRow; anchor: Anchor | undefined; detail: string | undefined }) {
  return (
    <div className="wt-list-line">
      {anchor ? (
        <AnchorChip anchor={anchor} />
      ) : row.icon ? (
        <Icon name={row.icon} size={12} />
      ) : (
        <span className={row.tone ? `wt-list-dot ${row.tone}` : "wt-list-dot"} />
      )}
      {row.unread ? <span className="wt-list-unread" /> : null}
      <span className="wt-list-msg">{row.title}</span>
      {detail !== undefined ? <span className="wt-list-detail">{detail}</span> : null}
    </div>
  );
}

function ListFace({ rows, limits, large, cellId, anchors }: { rows: ListRow[]; limits: Limits; large: boolean; cellId: string; anchors: Anchor[] }) {
  return (
    <ul className={large ? "wt-list wt-list-large" : "wt-list"}>
      {rows.slice(0, limits.listRows).map((row, index) => {
        const anchor = rowAnchor(anchors, cellId, row.anchor);
        const classes = ["wt-list-row", row.unread ? "unread" : "", anchor ? "anchored" : ""].filter(Boolean).join(" ");
        const detail = listDetail(row.detail);
        return (
          <li key={index} className={classes} data-anchor={row.anchor} data-target-asset-id={row.targetAssetId}>
            <ListLine row={row} anchor={anchor} detail={detail.short} />
            {large && detail.prose ? <div className="wt-list-prose">{detail.prose}</div> : null}
            {large && (row.subtitle || row.badge) ? (
              <div className="wt-list-sub">
                {row.subtitle ? <span className="wt-list-subtext">{row.subtitle}</span> : null}
                {row.badge ? (
                  <span className="wt-list-badge" style={badgeStyle(row.badge.color)}>
                    {row.badge.text}
                  </span>
                ) : null}
              </div>
            ) : null}
            {large && row.content ? (
              <div className="wt-list-body">
                <MarkdownView content={row.content} />
              </div>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}

function SizeFace({ asset, size, anchors }: { asset: Cell; size: CellSize; anchors: Anchor[] }) {
  const data = asset.widget_data ?? {};
  if (size === "icon") {
    return (
      <div className="wt-icon">
        <TileGlyph asset={asset} className="wt-icon-glyph" iconSize={28} variant="appIcon" />
        <span className="wt-icon-name" title={asset.name}>
          {asset.name}
        </span>
      </div>
    );
  }
  if (size === "row") {
    const sub = subtitleFor(asset.name, asset.description);
    return (
      <div className="wt-row">
        <TileGlyph asset={asset} />
        <div className="wt-row-text">
          <span className="wt-name">{asset.name}</span>
          {sub ? <span className="wt-sub">{sub}</span> : null}
        </div>
      </div>
    );
  }
  const doc = readDocument(data);
  const stat = readStat(data);
  if (size === "small") {
    return (
      <div className="wt-small">
        <div className="wt-head">
          <TileGlyph asset={asset} className="sm" iconSize={12} />
        </div>
        <span className="wt-name">{asset.name}</span>
        <ImagePreview data={data} compact />
        {doc ? (
          doc.wordCount !== undefined ? <span className="wt-sub">{doc.wordCount} words</span> : null
        ) : stat ? (
          <>
            <span className="wt-stat">{stat.primary}</span>
            {stat.secondary ? <span className="wt-sub">{stat.secondary}</span> : null}
          </>
        ) : null}
      </div>
    );
  }

  const large = size !== "medium";
  const limits = large ? LARGE : MEDIUM;
  const subtitle = subtitleFor(asset.name, typeof data.subtitle === "string" ? data.subtitle : asset.description);
  const list = readListRows(data);
  const statView = stat ? (
    large ? (
      <div className="wt-stat-row">
        <div className="wt-stat-block">
          <span className="wt-stat">{stat.primary}</span>
          {stat.secondary ? <span className="wt-sub">{stat.secondary}</span> : null}
        </div>
      </div>
    ) : (
      <div className="wt-medium-stat">
        <span className="wt-stat">{stat.primary}</span>
        {stat.secondary ? <span className="wt-sub">{stat.secondary}</span> : null}
      </div>
    )
  ) : null;
  const listView = list ? <ListFace rows={list} limits={limits} large={large} cellId={asset.id} anchors={anchors} /> : null;

  let body: ReactNode;
  if (doc) {
    body = (
      <div className={large ? "wt-doc-preview wt-doc-preview-large" : "wt-doc-preview"}>
        <MarkdownView content={cutAtParagraph(doc.content, limits.doc)} />
      </div>
    );
  } else if (readTable(data)) {
    body = <TableFace data={data} limits={limits} cellId={asset.id} anchors={anchors} />;
  } else if (readRecord(data)) {
    body = <RecordFace data={data} limits={limits} large={large} />;
  } else if (large) {
    body = (
      <>
        {statView}
        {listView}
      </>
    );
  } else {
    body = listView ?? statView;
  }

  return (
    <div className={large ? "wt-large" : "wt-medium"}>
      {isTitleHidden(asset) ? null : (
        <div className="wt-head">
          <TileGlyph asset={asset} iconSize={large ? 16 : 14} />
          <div className="wt-head-text">
            <span className="wt-name">{asset.name}</span>
            {subtitle ? <span className="wt-sub">{subtitle}</span> : null}
          </div>
          <ShareBadge asset={asset} />
          <HeadBadge data={data} />
        </div>
      )}
      <ImagePreview data={data} compact={false} />
      {body}
    </div>
  );
}

function Surface({ asset, size, onClick, anchors }: { asset: Cell; size: CellSize; onClick?: () => void; anchors: Anchor[] }) {
  const click = (event: MouseEvent<HTMLDivElement>) => {
    if (insideLink(event.target)) return;
    onClick?.();
  };
  const key = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    if (event.defaultPrevented || insideLink(document.activeElement)) return;
    event.preventDefault();
    onClick?.();
  };
  const data = asset.widget_data;
  const note = size !== "icon" && isNoteCell(asset) && isPlainRecord(data) && data.type === "document" && typeof data.content === "string";
  return (
    <div className="wt-surface" role="button" tabIndex={0} aria-label={asset.name} onClick={click} onKeyDown={key}>
      {note ? <NoteTile content={data.content as string} name={asset.name} size={size} /> : <SizeFace asset={asset} size={size} anchors={anchors} />}
    </div>
  );
}

export function WidgetTile({ asset, size, onClick, dragHandleProps, selected, readOnly, selectMode, anchors = [], onToggleAnchor }: WidgetTileProps) {
  const context = useCellContext();
  const root = useRef<HTMLDivElement>(null);
  const mine = anchors.filter((entry) => entry.asset_id === asset.id);
  const whole = mine.find((entry) => !entry.anchor);
  const hasRows = mine.some((entry) => entry.anchor);
  const framed = isFramedCell(asset);
  const menu = context.renderContextMenu?.(asset, size) ?? null;

  const classes = [
    "wt",
    `wt-${size}`,
    selected ? "wt-selected" : "",
    framed && size !== "icon" ? "wt-webview" : "",
    selectMode ? "wt-selectmode" : "",
    whole?.name ? "wt-anchored" : "",
    hasRows && !whole ? "wt-row-anchored" : "",
  ].filter(Boolean);

  let face: ReactNode;
  if (size !== "icon" && hasExperience(asset, "tile") && context.serverBaseUrl) {
    face = <AssetExperienceFrame asset={asset} size={size} readOnly={readOnly} onOpen={onClick} />;
  } else if (size !== "icon" && framed) {
    face = (
      <TileFrame
        asset={asset}
        size={size}
        onClick={onClick}
        interactive={Boolean(asset.view_config?.interactive)}
        selectMode={selectMode}
        anchors={anchors}
        onToggleAnchor={onToggleAnchor}
      />
    );
  } else {
    face = <Surface asset={asset} size={size} onClick={onClick} anchors={anchors} />;
  }

  const span = CELL_SIZES[size];
  return (
    <div
      {...dragHandleProps}
      ref={root}
      className={classes.join(" ")}
      data-asset-id={asset.id}
      style={{ ...dragHandleProps?.style, "--cols": span.cols, "--rows": span.rows } as CSSProperties}
      onContextMenu={(event) => {
        dragHandleProps?.onContextMenu?.(event);
        if (!menu) return;
        event.preventDefault();
        root.current?.dispatchEvent(new CustomEvent(OPEN_CELL_MENU_EVENT));
      }}
    >
      {face}
      {whole?.name ? <span className="wt-anchor-badge">{whole.name}</span> : null}
      {menu ? <div className="wt-menu-slot">{menu}</div> : null}
    </div>
  );
}
