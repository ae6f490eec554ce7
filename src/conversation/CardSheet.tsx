// The sheet a card opens into: the cell as it is now, the pictures the steps made, or a glance at
// the newest result, with the steps behind it one tap away.
import { Fragment, useContext, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { buildActivitySentence, failureSentence, sentenceText, type TitleOf } from "../conversationModel/activity";
import { useCardWidget } from "../cards/cardHooks";
import { hasCard } from "../conversationModel/cardKinds";
import { cardGlance, cardPictures, cellFacePreview, type CellCard } from "../cards/cellCards";
import { isWebPreview } from "../conversationModel/faces";
import { changeText, sheetBudget, type Glance, type GlanceField } from "../cards/glances";
import { prefersReducedMotion } from "../ui/motion";
import { useEscapeLayer } from "../ui/escapeLayers";
import { CardActions } from "./CardActions";
import { CellFaceContext, ChatApiContext, type RenderAssetPreview, type RenderCellFace } from "../conversationModel/contexts";
import { webUrl } from "../conversationModel/listHelpers";
import { contentHref } from "../lib/contentAddress";
import { MailThreadView } from "./MailThreadView";
import { OpDetail } from "./OpDetail";
import type { ToolCall } from "../conversationModel/records";
import { toolLabel } from "../conversationModel/toolLabel";
import { TurnLine } from "./TurnLine";

const OPEN_MS = 340;
const OPEN_EASING = "cubic-bezier(.22,.8,.26,1)";

export type CardSheetProps = {
  card: CellCard;
  from?: DOMRect;
  live: boolean;
  titles: ReadonlyMap<string, string>;
  onClose: () => void;
  renderAssetPreview?: RenderAssetPreview;
};

const stepsText = (count: number): string => `${count} ${count === 1 ? "step" : "steps"}`;

export function CardSheet({ card, from, live, titles, onClose, renderAssetPreview }: CardSheetProps) {
  const ref = useRef<HTMLDivElement>(null);
  const api = useContext(ChatApiContext);
  const renderFace = useContext(CellFaceContext);
  const widget = useCardWidget(card, api);
  const [stepsOpen, setStepsOpen] = useState(false);
  const titleOf: TitleOf = (call) => titles.get(call.id);
  useEscapeLayer(true, onClose);

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !from || prefersReducedMotion() || typeof element.animate !== "function") return;
    const own = element.getBoundingClientRect();
    if (!own.width || !own.height) return;
    const start = `translate(${from.left - own.left}px, ${from.top - own.top}px) scale(${from.width / own.width}, ${from.height / own.height})`;
    element.animate(
      [
        { transform: start, borderRadius: "40px", opacity: 0.4 },
        { transform: "none", borderRadius: "0px", opacity: 1 },
      ],
      { duration: OPEN_MS, easing: OPEN_EASING },
    );
    // Only the opening animates; later renders keep the sheet in place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const finished = card.steps.filter((step) => step.status !== "running").length;
  const pictures = cardPictures(card).filter((picture) => !picture.tile);
  let body: ReactNode = null;
  let showsCell = false;
  if (pictures.length > 0) body = <SheetPictures pictures={pictures} />;
  else if (widget && renderFace) {
    const face = renderFace(widget.preview, card.id, { frames: true, version: finished });
    if (face) {
      body = <Fragment key={finished}>{face}</Fragment>;
      showsCell = true;
    }
  }
  if (body === null) body = newestContent(card, titleOf, renderFace, renderAssetPreview);
  const isSteps = body === null;

  return createPortal(
    <div className="tovrel-chat-sheet-backdrop">
      <div ref={ref} className="tovrel-chat-sheet" role="dialog" aria-modal="true" aria-label={card.cell.name}>
        <div className="tovrel-chat-sheet-head">
          <b>{card.cell.name}</b>
          {showsCell && !live && <span className="tovrel-chat-sheet-tag">As it is now</span>}
          <button type="button" className="tovrel-chat-sheet-done" onClick={onClose}>
            Done
          </button>
        </div>
        <div className="tovrel-chat-sheet-body">{isSteps ? <CardSteps card={card} titles={titles} /> : body}</div>
        {!isSteps && (
          <div className="tovrel-chat-sheet-foot">
            <TurnLine open={stepsOpen} onToggle={() => setStepsOpen(!stepsOpen)}>
              What this job did here · {stepsText(card.steps.length)}
            </TurnLine>
            {stepsOpen && <CardSteps card={card} titles={titles} />}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}

function newestContent(
  card: CellCard,
  titleOf: TitleOf,
  renderFace: RenderCellFace | undefined,
  renderAssetPreview: RenderAssetPreview | undefined,
): ReactNode {
  const step = [...card.steps].reverse().find((call) => call.status === "completed") ?? card.steps.at(-1);
  if (!step) return null;
  if (Array.isArray(step.messages) && step.messages.length > 0) return <MailThreadView tool={step} />;
  if (hasCard(step)) return <CardActions call={step} />;
  const preview = cellFacePreview(card);
  if (preview && !isWebPreview(preview)) {
    const face = renderFace?.(preview, card.id, {});
    if (face) return face;
    if (renderAssetPreview) return renderAssetPreview(preview, step, { source: "tool_result", tool: step });
  }
  return SheetGlance({ glance: cardGlance(card, toolLabel, undefined, sheetBudget, titleOf) });
}

function SheetPictures({ pictures }: { pictures: ReturnType<typeof cardPictures> }) {
  const [shown, setShown] = useState(pictures.length - 1);
  const picture = pictures[Math.min(shown, pictures.length - 1)];
  return (
    <div className="tovrel-chat-sheet-pictures">
      <img src={picture.url} alt={picture.title ?? ""} />
      {picture.places && (
        <ul className="tovrel-chat-sheet-places">
          {picture.places.map((place, at) => (
            <li key={at}>
              <b>{place.title}</b>
              {place.note && <span> {place.note}</span>}
            </li>
          ))}
        </ul>
      )}
      {pictures.length > 1 && (
        <div className="tovrel-chat-sheet-strip">
          {pictures.map((item, at) => (
            <button
              key={item.url}
              type="button"
              aria-current={at === shown || undefined}
              aria-label={`${item.title ?? "Page"} ${at + 1}`}
              onClick={() => setShown(at)}
            >
              <img src={item.url} alt="" />
            </button>
          ))}
        </div>
      )}
      {picture.title && <div className="tovrel-chat-sheet-caption">{picture.title}</div>}
    </div>
  );
}

const plural = (noun: string, count: number) => (count === 1 ? noun : `${noun}s`);

function groupedFields(rows: readonly GlanceField[]): [string | undefined, GlanceField[]][] {
  const groups = new Map<string | undefined, GlanceField[]>();
  for (const row of rows) {
    const group = groups.get(row.section);
    if (group) group.push(row);
    else groups.set(row.section, [row]);
  }
  return [...groups.entries()];
}

export function SheetGlance({ glance }: { glance: Glance }): ReactNode {
  switch (glance.kind) {
    case "rows":
      return (
        <div className="tovrel-chat-sheet-glance is-rows">
          <table>
            <tbody>
              {glance.rows.map((row, at) => (
                <tr key={at}>
                  {row.map((cell, column) => (
                    <td key={column}>{cell}</td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          {glance.total > glance.rows.length && (
            <div className="tovrel-chat-sheet-note">
              {glance.rows.length} of {glance.total} rows
            </div>
          )}
        </div>
      );
    case "list":
      return (
        <ul className="tovrel-chat-sheet-glance is-list">
          {glance.items.map((item, at) => (
            <li key={at}>
              <b>
                {item.title}
                {item.badge && ` · ${item.badge.text}`}
              </b>
              {item.note && <div>{item.note}</div>}
            </li>
          ))}
        </ul>
      );
    case "pull": {
      const head = glance.number !== undefined ? `#${glance.number}: ${glance.title}` : glance.title;
      const meta = [glance.statusLabel ?? glance.state, glance.branch, changeText(glance.additions, glance.deletions)].filter(Boolean).join(" · ");
      return (
        <div className="tovrel-chat-sheet-glance is-pull">
          <b>{head}</b>
          <div>{meta}</div>
        </div>
      );
    }
    case "diff": {
      const note = [glance.title, glance.sha, changeText(glance.additions, glance.deletions)].filter(Boolean).join(" · ");
      return (
        <div className="tovrel-chat-sheet-glance is-diff">
          <div className="tovrel-chat-sheet-note">{note}</div>
          <pre>{glance.lines.map((line) => `${line.sign} ${line.text}`).join("\n")}</pre>
        </div>
      );
    }
    case "page":
      return (
        <div className="tovrel-chat-sheet-glance is-page">
          {glance.head && <b>{glance.head}</b>}
          <p>{glance.text}</p>
        </div>
      );
    case "lines":
      return <pre className="tovrel-chat-sheet-glance is-lines">{glance.lines.join("\n")}</pre>;
    case "number":
      return (
        <div className="tovrel-chat-sheet-glance is-number">
          <b>{glance.value}</b> {glance.label}
        </div>
      );
    case "fields":
      return (
        <div className="tovrel-chat-sheet-glance is-fields">
          {glance.title && <h3>{glance.title}</h3>}
          {glance.lead && (
            <div className="tovrel-chat-sheet-lead">
              <b>{glance.lead.value}</b> {glance.lead.label}
            </div>
          )}
          {groupedFields(glance.rows).map(([section, rows]) => (
            <dl key={section ?? ""}>
              {section !== undefined && <h4>{section}</h4>}
              {rows.map((row, at) => (
                <div key={at}>
                  <dt>{row.key}</dt>
                  <dd>
                    <b>{row.value}</b>
                  </dd>
                </div>
              ))}
            </dl>
          ))}
          {glance.total !== undefined && (
            <div className="tovrel-chat-sheet-note">
              The newest of {glance.total} {plural(glance.noun ?? "item", glance.total)}
            </div>
          )}
        </div>
      );
    case "sources":
      return (
        <div className="tovrel-chat-sheet-glance is-sources">
          {glance.query && <div>“{glance.query}”</div>}
          <ul>
            {glance.items.map((item, at) => {
              const web = webUrl(item.url);
              const url = web && contentHref(web);
              return (
                <li key={at}>
                  {url ? (
                    <a href={url} target="_blank" rel="noopener noreferrer">
                      {item.title}
                    </a>
                  ) : (
                    <span>{item.title}</span>
                  )}{" "}
                  <span className="tovrel-chat-sheet-note">{item.site}</span>
                  {item.note && <div>{item.note}</div>}
                </li>
              );
            })}
          </ul>
        </div>
      );
    case "agenda":
      return (
        <div className="tovrel-chat-sheet-glance is-agenda">
          <div className="tovrel-chat-sheet-date">
            <b>{glance.day.day}</b> <i>{glance.day.weekday}</i> {glance.day.month}
          </div>
          {glance.nothing && <div className="tovrel-chat-sheet-note">{glance.nothing}</div>}
          <ul>
            {glance.events.map((event, at) => (
              <li key={at} style={event.color ? { borderLeft: `3px solid #${event.color}` } : undefined}>
                <b>{event.title}</b> {[event.when, event.where].filter(Boolean).join(" · ")}
              </li>
            ))}
          </ul>
        </div>
      );
    default:
      return null;
  }
}

function stepLine(step: ToolCall, titles: ReadonlyMap<string, string>): string {
  const titleOf: TitleOf = (call) => titles.get(call.id);
  if (step.status === "failed") return failureSentence(step, toolLabel, titleOf);
  const title = titles.get(step.id);
  if (title) return title;
  const sentence = buildActivitySentence([step], toolLabel, titleOf);
  return (sentence && sentenceText(sentence)) || toolLabel(step);
}

export function CardSteps({ card, titles }: { card: CellCard; titles: ReadonlyMap<string, string> }) {
  const [open, setOpen] = useState<string>();
  return (
    <div className="tovrel-chat-card-steps">
      {[...card.steps].reverse().map((step) => (
        <div key={step.id}>
          <TurnLine open={open === step.id} onToggle={() => setOpen(open === step.id ? undefined : step.id)} failed={step.status === "failed"}>
            {stepLine(step, titles)}
          </TurnLine>
          {open === step.id && <OpDetail tool={step} />}
        </div>
      ))}
    </div>
  );
}
