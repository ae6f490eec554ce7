// The cards under a turn: a row that reorders itself while the agent works, a small pile at rest
// that opens into a grid. Cards stay in the page in the order first seen, so a reorder only moves them.
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import type { RenderCellFace } from "../conversationModel/contexts";
import { prefersReducedMotion } from "../ui/motion";
import { ControlGlyph } from "../icons/controlIcons";
import type { LabelOf, TitleOf } from "../conversationModel/activity";
import { useCardOrder, useCardWidget, useOnceVisible, type WidgetApi } from "./cardHooks";
import { cardSize, DEFAULT_STACK_WIDTH, FANNED_MAX, foldLeft, spotTransform, stackLayout, type CardSize, type CardSpot, type StackMode } from "./cardLayout";
import { takeCardOrigin } from "./cardOrigins";
import { cardGlance, type CellCard, type OpState } from "./cellCards";
import type { Preview } from "../conversationModel/faces";
import { isMailListType } from "./glances";
import { GlanceFace } from "./GlanceFace";
import { isWebPreview } from "../conversationModel/faces";

export type CardOpen = (card: CellCard, box: DOMRect, seen: Preview | undefined) => void;

export type CardStackProps = {
  cards: CellCard[];
  mode: StackMode;
  onToggle: () => void;
  onFold: () => void;
  onMore: () => void;
  opOf: (card: CellCard) => { text: string; state: OpState };
  onOpen: CardOpen;
  api?: WidgetApi | null;
  renderFace?: RenderCellFace;
  labelOf: LabelOf;
  titleOf?: TitleOf;
};

const FLIGHT_MS = 520;
const FLIGHT_EASING = "cubic-bezier(.3,.8,.2,1)";
const MINIATURE_W = 358;
const MINIATURE_H = 408;

/** The width of the stack's parent, following its changes; the default until it is known. */
function useParentWidth(ref: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(DEFAULT_STACK_WIDTH);
  useLayoutEffect(() => {
    const parent = ref.current?.parentElement;
    if (!parent) return;
    const measure = () => setWidth(parent.clientWidth || DEFAULT_STACK_WIDTH);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(parent);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

// Calls the page saw waiting for the person. Only their cards fly in: a receipt opened long after
// also records where it is drawn, and must not send a ghost into the pile.
const seenWaiting = new Set<string>();

function fly(from: DOMRect, to: DOMRect): void {
  const ghost = document.createElement("div");
  ghost.className = "tovrel-chat-flying";
  Object.assign(ghost.style, {
    position: "fixed",
    left: `${from.left}px`,
    top: `${from.top}px`,
    width: `${from.width}px`,
    height: `${from.height}px`,
    transformOrigin: "0 0",
    pointerEvents: "none",
  });
  document.body.appendChild(ghost);
  const scaleX = from.width ? to.width / from.width : 1;
  const scaleY = from.height ? to.height / from.height : 1;
  const animation = ghost.animate?.(
    [
      { transform: "none", opacity: 0.9 },
      { transform: `translate(${to.left - from.left}px, ${to.top - from.top}px) scale(${scaleX}, ${scaleY})`, opacity: 0.1 },
    ],
    { duration: FLIGHT_MS, easing: FLIGHT_EASING },
  );
  if (animation) animation.onfinish = () => ghost.remove();
  else ghost.remove();
}

export function CardStack({ cards, mode, onToggle, onFold, onMore, opOf, onOpen, api, renderFace, labelOf, titleOf }: CardStackProps) {
  const ref = useRef<HTMLDivElement>(null);
  const width = useParentWidth(ref);
  const size = cardSize(width);
  const { order, lifted, shuffling } = useCardOrder(cards, mode === "row");
  const firstSeen = useRef<string[]>([]);
  for (const card of cards) if (!firstSeen.current.includes(card.id)) firstSeen.current.push(card.id);
  const ids = cards.map((card) => card.id);
  const layout = stackLayout(mode, ids, order, size);
  const lit = litCards(cards);

  // An approved card that settled into this stack flies from where its approval card was.
  useLayoutEffect(() => {
    const stack = ref.current;
    if (!stack) return;
    for (const card of cards) {
      for (const step of card.steps) {
        if (step.status === "suspended") {
          seenWaiting.add(step.id);
          continue;
        }
        if (!seenWaiting.has(step.id)) continue;
        const from = takeCardOrigin(step.id);
        if (!from) continue;
        const element = stack.querySelector<HTMLElement>(`[data-card="${CSS.escape(card.id)}"]`);
        if (element && !prefersReducedMotion()) fly(from, element.getBoundingClientRect());
      }
    }
  });

  if (cards.length === 0) return null;
  const byId = new Map(cards.map((card) => [card.id, card]));
  const pile = mode === "pile";
  const names = cards.map((card) => card.cell.name).join(", ");
  const pileName = `${cards.length} ${cards.length === 1 ? "cell" : "cells"} from this turn: ${names}`;

  const onBackground = (event: MouseEvent<HTMLDivElement>) => {
    if (mode === "fanned" && event.target === event.currentTarget) onFold();
  };
  const onPileKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onToggle();
  };

  return (
    <div
      ref={ref}
      className={`tovrel-chat-cards is-${mode}${shuffling ? " is-shuffling" : ""}`}
      style={{ height: layout.height, ...(layout.width !== undefined ? { width: layout.width } : {}) }}
      {...(pile ? { role: "button", tabIndex: 0, "aria-label": pileName, onClick: onToggle, onKeyDown: onPileKey } : { onClick: onBackground })}
    >
      {firstSeen.current
        .filter((id) => byId.has(id))
        .map((id) => {
          const card = byId.get(id)!;
          return (
            <StackCard
              key={id}
              card={card}
              spot={layout.spots.get(id)!}
              size={size}
              mode={mode}
              lit={lit.has(id)}
              lifted={lifted === id}
              shuffling={shuffling}
              op={opOf(card)}
              onOpen={onOpen}
              api={api}
              renderFace={renderFace}
              labelOf={labelOf}
              titleOf={titleOf}
            />
          );
        })}
      {mode === "fanned" && (
        <button
          type="button"
          className="tovrel-chat-cards-fold"
          aria-label="Fold"
          title="Fold"
          style={{ left: foldLeft(cards.length, size) }}
          onClick={(event) => {
            event.stopPropagation();
            onFold();
          }}
        >
          <ControlGlyph name="close" size={12} />
        </button>
      )}
      {mode === "fanned" && cards.length > FANNED_MAX && (
        <button
          type="button"
          className="tovrel-chat-cards-more"
          onClick={(event) => {
            event.stopPropagation();
            onMore();
          }}
        >
          {cards.length - FANNED_MAX} more
        </button>
      )}
    </div>
  );
}

/** The cards with running steps; when none, the one touched last. */
function litCards(cards: readonly CellCard[]): Set<string> {
  const working = cards.filter((card) => card.out.length > 0);
  if (working.length > 0) return new Set(working.map((card) => card.id));
  const newest = cards.reduce<CellCard | undefined>((best, card) => (!best || card.touched > best.touched ? card : best), undefined);
  return new Set(newest ? [newest.id] : []);
}

type StackCardProps = {
  card: CellCard;
  spot: CardSpot;
  size: CardSize;
  mode: StackMode;
  lit: boolean;
  lifted: boolean;
  shuffling: boolean;
  op: { text: string; state: OpState };
  onOpen: CardOpen;
  api?: WidgetApi | null;
  renderFace?: RenderCellFace;
  labelOf: LabelOf;
  titleOf?: TitleOf;
};

export function StackCard({ card, spot, size, mode, lit, lifted, shuffling, op, onOpen, api, renderFace, labelOf, titleOf }: StackCardProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const seen = useRef<Preview | undefined>(undefined);
  const pile = mode === "pile";
  const working = card.out.length > 0;
  const dim = mode === "row" && !lit;
  const classes = [
    "tovrel-chat-card",
    working && "is-working",
    dim && "is-dim",
    spot.under && "is-under",
    lifted && "is-lifted",
    spot.hidden && "is-hidden",
  ].filter(Boolean);

  const open = () => {
    const box = boxRef.current?.getBoundingClientRect() ?? new DOMRect();
    onOpen(card, box, seen.current);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    open();
  };
  const style = {
    width: size.w,
    transform: spotTransform(spot),
    transformOrigin: spot.origin,
    zIndex: spot.z,
    ...(spot.shade !== undefined ? { filter: `brightness(${spot.shade})` } : {}),
  };
  const showOp = !spot.under && !shuffling && !pile;

  return (
    <div
      data-card={card.id}
      className={classes.join(" ")}
      style={style}
      {...(pile
        ? {}
        : {
            role: "button",
            tabIndex: spot.hidden ? -1 : 0,
            "aria-label": card.cell.name,
            onClick: (event: MouseEvent) => {
              event.stopPropagation();
              open();
            },
            onKeyDown,
          })}
    >
      <div ref={boxRef} className="tovrel-chat-card-box" style={{ height: size.h }}>
        <CardFace
          card={card}
          size={size}
          watched={!pile && !spot.hidden}
          api={api}
          renderFace={renderFace}
          labelOf={labelOf}
          titleOf={titleOf}
          onSeen={(preview) => (seen.current = preview)}
        />
      </div>
      {showOp && <div className={`tovrel-chat-card-op is-${op.state}`}>{op.text}</div>}
    </div>
  );
}

type CardFaceProps = {
  card: CellCard;
  size: CardSize;
  watched: boolean;
  api?: WidgetApi | null;
  renderFace?: RenderCellFace;
  labelOf: LabelOf;
  titleOf?: TitleOf;
  onSeen: (preview: Preview | undefined) => void;
};

/** A widget drawn live only when it is a web page that is not a mail list. */
const isLive = (preview: Preview | undefined): boolean => Boolean(preview && isWebPreview(preview) && !isMailListType(preview.assetRef.type));

function CardFace({ card, size, watched, api, renderFace, labelOf, titleOf, onSeen }: CardFaceProps) {
  const ref = useRef<HTMLDivElement>(null);
  const visible = useOnceVisible(ref);
  const widget = useCardWidget(card, api, watched && visible);
  onSeen(widget?.preview);
  const live = isLive(widget?.preview);
  const glance = cardGlance(card, labelOf, live ? undefined : widget?.preview, undefined, titleOf);
  const name = card.cell.name;

  let face = null;
  if (visible) {
    const miniature = watched && live && glance.kind !== "picture" && renderFace ? renderFace(widget!.preview, card.id, { frames: true, version: widget!.version }) : null;
    if (miniature) {
      face = (
        <div className="tovrel-chat-g is-tile">
          <div className="tovrel-chat-g-mini" style={{ width: MINIATURE_W, height: MINIATURE_H, transform: `scale(${size.w / MINIATURE_W})` }}>
            {miniature}
          </div>
          <div className="tovrel-chat-g-label">{name}</div>
        </div>
      );
    } else {
      const tile = glance.kind === "picture" && (glance.tile || glance.fills);
      const label = glance.kind === "sources" && glance.label ? glance.label : name;
      const second =
        glance.kind === "picture" ? (glance.caption ?? (!glance.tile && !glance.fills && glance.title !== name ? glance.title : undefined)) : undefined;
      face = (
        <div className={`tovrel-chat-g is-${tile ? "tile" : glance.kind}`}>
          <GlanceFace glance={glance} />
          <div className="tovrel-chat-g-label">
            <span>{label}</span>
            {second && <span className="tovrel-chat-g-sub">{second}</span>}
          </div>
        </div>
      );
    }
  }
  return (
    <div ref={ref} className="tovrel-chat-card-face">
      {face}
    </div>
  );
}
