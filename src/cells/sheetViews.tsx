import type { CSSProperties } from "react";
import { SceneIcon } from "../icons/Icon";
import { contentHref } from "../lib/contentAddress";
import { isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";
import { sameAnchor, type Anchor } from "../conversationModel/anchors";
import { shortRelativeTime } from "./cellFacts";
import { SimpleMarkdownView } from "./MarkdownView";
import { badgeStyle } from "./WidgetTile";
import { readListRows, readTable, tableRowAnchorName, valueText } from "./widgetData";
import { FromService } from "../ui/FromService";

export const STATUS_COLORS: Record<string, string> = { healthy: "22C55E", expired: "F59E0B", unhealthy: "EF4444", unknown: "9CA3AF" };

/** What the detail view shows: a drilled-into list entry or a status. */
export type DetailItem = { badge?: string; badgeColor?: string; details?: unknown; content?: unknown; url?: unknown };

export function ItemDetail({ item }: { item: DetailItem }) {
  const pairs = Array.isArray(item.details) ? item.details.filter(isPlainRecord) : [];
  const content = typeof item.content === "string" && item.content ? item.content : undefined;
  const color = item.badgeColor ? `#${item.badgeColor.replace(/^#/, "")}` : undefined;
  const badgeLook: CSSProperties | undefined = color ? { color, background: `color-mix(in srgb, ${color} 14%, var(--bg))` } : undefined;
  return (
    <div className="sheet-item-detail">
      {item.badge ? (
        <span className="sheet-item-badge" style={badgeLook}>
          {item.badge}
        </span>
      ) : null}
      {pairs.length > 0 ? (
        <dl className="sheet-item-pairs">
          {pairs.map((pair, index) => (
            <div key={index} className="sheet-item-pair">
              <dt>{valueText(pair.key)}</dt>
              <dd>{valueText(pair.value)}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {content ? (
        <div className="sheet-item-content">
          <SimpleMarkdownView content={content} />
        </div>
      ) : null}
      {typeof item.url === "string" && item.url ? (
        <a className="sheet-item-link" href={contentHref(item.url)} target="_blank" rel="noreferrer noopener">
          Open link ↗
        </a>
      ) : null}
      {!item.badge && pairs.length === 0 && !content ? <p className="muted">No additional detail.</p> : null}
    </div>
  );
}

/** A list entry opened in the sheet: its badge, details, content and link. */
export function detailOfEntry(entry: unknown): DetailItem {
  const e = isPlainRecord(entry) ? entry : {};
  const badge = isPlainRecord(e.badge) && typeof e.badge.text === "string" ? e.badge : null;
  return {
    badge: badge ? (badge.text as string) : undefined,
    badgeColor: badge && typeof badge.color === "string" ? badge.color : undefined,
    details: e.details,
    content: typeof e.content === "string" ? e.content : e.body,
    url: e.url,
  };
}

export function titleOfEntry(entry: unknown): string {
  return readListRows({ type: "list", items: [entry] })?.[0]?.title ?? "—";
}

type ViewProps = {
  cell: Cell;
  selection: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  onOpenItem: (entry: unknown) => void;
};

function TableView({ cell, selection, onToggleAnchor }: ViewProps) {
  const table = readTable(cell.widget_data)!;
  return (
    <div className="sheet-table-wrap">
      <table className="sheet-table">
        {table.headers.length > 0 ? (
          <thead>
            <tr>
              {table.headers.map((header, index) => (
                <th key={index}>{header}</th>
              ))}
            </tr>
          </thead>
        ) : null}
        <tbody>
          {table.rows.map((row, index) => {
            const anchor = { asset_id: cell.id, anchor: tableRowAnchorName(table.rowIds, index) };
            const selected = selection.some((entry) => sameAnchor(entry, anchor));
            return (
              <tr
                key={index}
                className={selected ? "selected" : undefined}
                style={onToggleAnchor ? { cursor: "pointer" } : undefined}
                onClick={onToggleAnchor ? () => onToggleAnchor(anchor) : undefined}
              >
                {row.map((value, column) => (
                  <td key={column} title={value}>
                    {value}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
      {table.totalRows > table.rows.length ? (
        <div className="sheet-table-foot">
          Showing {table.rows.length} of {table.totalRows} rows
        </div>
      ) : null}
    </div>
  );
}

function ListView({ cell, selection, onToggleAnchor, onOpenItem }: ViewProps) {
  const rows = readListRows(cell.widget_data) ?? [];
  return (
    <ul className="sheet-list">
      {rows.map((row, index) => {
        const anchor = { asset_id: cell.id, anchor: row.anchor };
        const selected = selection.some((entry) => sameAnchor(entry, anchor));
        const raw = isPlainRecord(row.raw) ? row.raw : {};
        const drills = (Array.isArray(raw.details) && raw.details.length > 0) || (typeof raw.content === "string" && raw.content !== "");
        const body = (
          <>
            <span className="sheet-list-icon">
              {row.icon ? <SceneIcon name={row.icon} size={15} /> : <span className={row.tone ? `sheet-list-dot ${row.tone}` : "sheet-list-dot"} />}
            </span>
            <span className="sheet-list-main">
              <span className="sheet-list-titlerow">
                {row.unread ? <span className="sheet-list-unread" /> : null}
                <span className={row.unread ? "sheet-list-msg unread" : "sheet-list-msg"}>{row.title}</span>
                {row.badge ? (
                  <span className="sheet-list-badge" style={badgeStyle(row.badge.color)}>
                    {row.badge.text}
                  </span>
                ) : null}
                {row.detail ? <span className="sheet-list-detail">{shortRelativeTime(row.detail)}</span> : null}
              </span>
              {row.subtitle ? <span className="sheet-list-subrow">{row.subtitle}</span> : null}
            </span>
          </>
        );
        return (
          <li key={index} className={selected ? "sheet-list-row selected" : "sheet-list-row"} data-anchor={row.anchor}>
            {onToggleAnchor ? (
              <button type="button" className="sheet-list-tap" aria-pressed={selected} onClick={() => onToggleAnchor(anchor)}>
                {body}
                {selected ? <span className="sheet-list-check">✓</span> : null}
              </button>
            ) : drills ? (
              <button type="button" className="sheet-list-tap sheet-list-drill" onClick={() => onOpenItem(row.raw)}>
                {body}
                <span className="sheet-list-chevron" aria-hidden="true">
                  ›
                </span>
              </button>
            ) : (
              <div className="sheet-list-tap">{body}</div>
            )}
          </li>
        );
      })}
    </ul>
  );
}

/** The cell's own view from its widget data, for cells that are neither framed nor an experience. */
export function CellDataView(props: ViewProps) {
  const { cell } = props;
  const data = isPlainRecord(cell.widget_data) ? cell.widget_data : {};
  if (data.type === "image" && typeof data.url === "string") {
    return (
      <div className="sheet-image">
        <FromService>
          <img src={data.url} alt={typeof data.alt === "string" ? data.alt : cell.name} />
        </FromService>
      </div>
    );
  }
  if (data.type === "document" && typeof data.content === "string") {
    return (
      <div className="sheet-document">
        {typeof data.subtitle === "string" ? <div className="sheet-document-meta">{data.subtitle}</div> : null}
        <SimpleMarkdownView content={data.content} />
      </div>
    );
  }
  if (data.type === "table" && readTable(data)) return <TableView {...props} />;
  if (data.type === "list" && Array.isArray(data.items)) return <ListView {...props} />;
  if (data.type === "metric" || "value" in data) {
    return (
      <div className="sheet-metric">
        <span className="sheet-metric-v">{data.value === undefined || data.value === null ? "—" : valueText(data.value)}</span>
        {data.label !== undefined && data.label !== null ? <span className="sheet-metric-l">{valueText(data.label)}</span> : null}
      </div>
    );
  }
  if (data.type === "status") {
    const label = [data.label, data.message, data.status].find((value) => typeof value === "string" && value !== "") as string | undefined;
    const state = typeof data.state === "string" ? data.state : "unknown";
    return (
      <ItemDetail
        item={{
          badge: label,
          badgeColor: STATUS_COLORS[state] ?? STATUS_COLORS.unknown,
          details: data.details,
          content: typeof data.detail === "string" ? data.detail : undefined,
          url: data.url,
        }}
      />
    );
  }
  return <div className="sheet-empty">{cell.description ? <p>{cell.description}</p> : <p className="muted">No data yet for this asset.</p>}</div>;
}
