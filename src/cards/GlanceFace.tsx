// A glance drawn on a card's face: small type sized to the card, each kind in its own shape.
import type { ReactNode } from "react";
import { avatarColor, initialsOf, pluralNoun } from "./cardLayout";
import type { Glance, GlanceItem, GlanceOf, PullState } from "./glances";

const PULL_COLOURS: Record<PullState, string> = { open: "#1a7f37", merged: "#8250df", closed: "#c8452f", draft: "#6e6a60" };
const ADDED = "#1a7f37";
const REMOVED = "#c8452f";
const MINUS = "\u2212";

function CountLine({ total, noun }: { total?: number; noun: string }) {
  if (total === undefined || total < 2) return null;
  return (
    <div className="tovrel-chat-g-count">
      {total} {pluralNoun(noun, total)}
    </div>
  );
}

function Changes({ additions, deletions }: { additions?: number; deletions?: number }) {
  if (additions === undefined && deletions === undefined) return null;
  return (
    <span className="tovrel-chat-g-changes">
      <span style={{ color: ADDED }}>+{additions ?? 0}</span>{" "}
      <span style={{ color: REMOVED }}>
        {MINUS}
        {deletions ?? 0}
      </span>
    </span>
  );
}

const HASH = /^[0-9a-f]{7,8}$/i;

function ListItem({ item }: { item: GlanceItem }) {
  const badge = item.badge;
  if (badge && HASH.test(badge.text)) {
    const note = (item.note ?? "")
      .replace(new RegExp(`^${badge.text}\\s*`), "")
      .replace(/^(by\s+|·\s*)/, "")
      .trim();
    return (
      <li>
        <code className="tovrel-chat-g-hash">{badge.text}</code>
        <span className="tovrel-chat-g-title">{item.title}</span>
        {note && <span className="tovrel-chat-g-note">{note}</span>}
      </li>
    );
  }
  return (
    <li>
      <span className="tovrel-chat-g-title">
        {badge && <span className="tovrel-chat-g-dot" style={badge.color ? { background: `#${badge.color}` } : undefined} />}
        {item.title}
      </span>
      {item.note && <span className="tovrel-chat-g-note">{item.note}</span>}
    </li>
  );
}

/** A lead figure split into its number and unit, sized so that a long one still fits. */
export function leadSize(value: string): { number: string; unit: string; size: "" | "is-long" | "is-longer" } {
  const match = /^(-?[\d.,]+)\s*(.*)$/.exec(value);
  const number = match ? match[1] : value;
  const unit = match ? match[2] : "";
  const both = number.length + unit.length;
  const size = number.length <= 4 && both <= 6 ? "" : number.length <= 7 && both <= 10 ? "is-long" : "is-longer";
  return { number, unit, size };
}

const views: { [K in Glance["kind"]]: (glance: GlanceOf<K>) => ReactNode } = {
  picture: (glance) => <img className={glance.map ? "is-map" : undefined} src={glance.url} alt="" loading="lazy" />,
  rows: (glance) => (
    <>
      <table>
        <tbody>
          {glance.rows.map((row, at) => (
            <tr key={at}>
              {row.map((cell, column) => (column === 0 ? <th key={column}>{cell}</th> : <td key={column}>{cell}</td>))}
            </tr>
          ))}
        </tbody>
      </table>
      <CountLine total={glance.total} noun="row" />
    </>
  ),
  list: (glance) => (
    <>
      <ul>
        {glance.items.map((item, at) => (
          <ListItem key={at} item={item} />
        ))}
      </ul>
      <CountLine total={glance.total} noun={glance.noun ?? "result"} />
    </>
  ),
  pull: (glance) => (
    <>
      <span className="tovrel-chat-g-pill" style={{ background: PULL_COLOURS[glance.state] }}>
        {glance.statusLabel ?? glance.state[0].toUpperCase() + glance.state.slice(1)}
      </span>
      {glance.number !== undefined && <span className="tovrel-chat-g-number">#{glance.number}</span>}
      <div className="tovrel-chat-g-title">{glance.title}</div>
      {glance.branch && <div className="tovrel-chat-g-note">{glance.branch}</div>}
      <Changes additions={glance.additions} deletions={glance.deletions} />
    </>
  ),
  diff: (glance) => (
    <>
      <div className="tovrel-chat-g-head">
        {glance.sha ?? glance.title} <Changes additions={glance.additions} deletions={glance.deletions} />
      </div>
      <div className="tovrel-chat-g-lines">
        {glance.lines.map((line, at) => (
          <div key={at} className={line.sign === "+" ? "is-added" : line.sign === "-" ? "is-removed" : undefined}>
            {line.sign} {line.text}
          </div>
        ))}
      </div>
    </>
  ),
  page: (glance) => (
    <>
      {glance.head && <div className="tovrel-chat-g-head">{glance.head}</div>}
      <div className="tovrel-chat-g-text">{glance.text}</div>
    </>
  ),
  lines: (glance) => (
    <div className="tovrel-chat-g-lines">
      {glance.lines.map((line, at) => (
        <div key={at}>{line}</div>
      ))}
    </div>
  ),
  did: (glance) => (
    <div className="tovrel-chat-g-did">
      {glance.lines.map((line, at) => (
        <div key={at} className={at < glance.lines.length - 1 ? "is-dim" : undefined}>
          {line}
        </div>
      ))}
    </div>
  ),
  number: (glance) => (
    <>
      <div className="tovrel-chat-g-value">{glance.value}</div>
      {glance.label && <div className="tovrel-chat-g-note">{glance.label}</div>}
    </>
  ),
  fields: (glance) => {
    const lead = glance.lead ? leadSize(glance.lead.value) : undefined;
    return (
      <>
        {glance.title && <div className="tovrel-chat-g-head">{glance.title}</div>}
        {lead && (
          <div className={`tovrel-chat-g-lead ${lead.size}`.trim()}>
            <span className="tovrel-chat-g-value">{lead.number}</span>
            {lead.unit && <span className="tovrel-chat-g-unit">{lead.unit}</span>}
            <div className="tovrel-chat-g-note">{glance.lead!.label}</div>
          </div>
        )}
        <dl>
          {glance.rows.map((row, at) => (
            <div key={at}>
              <dt>{row.key}</dt>
              <dd>{row.value}</dd>
            </div>
          ))}
        </dl>
        <CountLine total={glance.total} noun={glance.noun ?? "item"} />
      </>
    );
  },
  sources: (glance) => (
    <>
      {glance.query && <div className="tovrel-chat-g-query">“{glance.query}”</div>}
      <ul>
        {glance.items.map((item, at) => (
          <li key={at}>
            <span className="tovrel-chat-g-site-mark" style={{ background: avatarColor(item.site) }}>
              {item.site[0]?.toUpperCase()}
            </span>
            <span className="tovrel-chat-g-title">{item.title}</span>
            <span className="tovrel-chat-g-note">{item.site}</span>
          </li>
        ))}
      </ul>
    </>
  ),
  message: (glance) => {
    const who = glance.who || glance.subject;
    const meta = [glance.when, glance.total !== undefined ? `${glance.total} emails` : undefined].filter(Boolean).join(" · ");
    return (
      <>
        <div className="tovrel-chat-g-from">
          <span className="tovrel-chat-g-avatar" style={{ background: avatarColor(who) }}>
            {initialsOf(who)}
          </span>
          <b>{glance.who}</b>
          {meta && <span className="tovrel-chat-g-note">{meta}</span>}
        </div>
        <div className="tovrel-chat-g-title">{glance.subject}</div>
        {glance.words && <div className="tovrel-chat-g-text">{glance.words}</div>}
      </>
    );
  },
  agenda: (glance) => (
    <>
      <div className="tovrel-chat-g-date">
        <span className="tovrel-chat-g-day">{glance.day.day}</span>
        <span className="tovrel-chat-g-weekday">{glance.day.weekday}</span>
        <span className="tovrel-chat-g-month">{glance.day.month}</span>
      </div>
      {glance.nothing && <div className="tovrel-chat-g-note">{glance.nothing}</div>}
      <ul>
        {glance.events.map((event, at) => (
          <li key={at} style={event.color ? { borderLeftColor: `#${event.color}` } : undefined}>
            <span className="tovrel-chat-g-title">{event.title}</span>
            <span className="tovrel-chat-g-note">{glance.one && event.where ? `${event.when} · ${event.where}` : event.when}</span>
          </li>
        ))}
      </ul>
      {glance.more !== undefined && glance.more > 0 && <div className="tovrel-chat-g-count">{glance.more} more</div>}
    </>
  ),
};

export function GlanceFace({ glance }: { glance: Glance }) {
  const view = views[glance.kind] as (glance: Glance) => ReactNode;
  return <div className="tovrel-chat-g-body">{view(glance)}</div>;
}
