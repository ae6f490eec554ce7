import { useEffect, useState, type PointerEvent, type ReactNode } from "react";
import { CellActivityPanel } from "../activity/CellActivityPanel";
import type { Cell } from "../lib/types";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useCopied } from "../ui/useCopied";
import { useCellContext } from "./CellContext";
import {
  nestedLabel,
  pathLabel,
  relativeAge,
  rowLabel,
  useCellShape,
  useTreeLevel,
  type CellShape,
  type CellValue,
  type ShapePart,
  type ShapeStatus,
  type ShapeStep,
  type TreeLevel,
} from "./contents";
import { startPartDrag, type PartDrag } from "./partDrop";

export type CellContentsPanelProps = { asset: Cell; sceneId?: string | null };

type TrailEntry = { path: string; title: string };
type Open = (entry: TrailEntry) => void;

const stopHere = (event: PointerEvent) => event.stopPropagation();

function statusChip(status: ShapeStatus | undefined): { text: string; tone: string; title?: string } {
  const t = relativeAge(status?.at);
  switch (status?.state) {
    case "live":
      return { text: "Live", tone: "success" };
    case "fresh":
      return { text: `Updated ${t || "recently"}`, tone: "success" };
    case "stale":
      return { text: t ? `Stale, updated ${t}` : "Stale", tone: "warning" };
    case "failed":
      return { text: t ? `Failed ${t}` : "Failed", tone: "danger", title: status.error ?? undefined };
    case "never":
      return { text: "Never run", tone: "plain" };
    default:
      return { text: t ? `Changed ${t}` : "Static", tone: "plain" };
  }
}

function AddressChip({ address }: { address: string }) {
  const [copied, copy] = useCopied();
  return (
    <button
      type="button"
      className="contents-chip contents-address"
      title="Copy the address"
      onPointerDown={stopHere}
      onPointerUp={stopHere}
      onClick={() => copy(address)}
    >
      {copied ? "Copied" : address}
    </button>
  );
}

function Section({ title, empty = "", children }: { title: string; empty?: string; children?: ReactNode }) {
  const has = Array.isArray(children) ? children.some(Boolean) : Boolean(children);
  if (!has && !empty) return null;
  return (
    <section className="contents-section">
      <h4 className="settings-label">{title}</h4>
      {has ? children : <p className="contents-muted">{empty}</p>}
    </section>
  );
}

function PlainValue({ value }: { value: unknown }) {
  if (value === null || value === undefined || value === "") return <span className="contents-muted">—</span>;
  if (typeof value === "number") return <>{value.toLocaleString()}</>;
  if (typeof value === "string") return <>{value}</>;
  return <>{JSON.stringify(value)}</>;
}

function ValueOf({ cell, title, open }: { cell: CellValue | undefined; title: string; open: Open }) {
  if (cell && "nested" in cell && cell.nested) {
    const nested = cell.nested;
    return (
      <button type="button" className="contents-nested" onClick={() => open({ path: nested.step, title })}>
        {nestedLabel(nested.label)} ›
      </button>
    );
  }
  return <PlainValue value={cell && "value" in cell ? cell.value : undefined} />;
}

const orLiveView = (holder: { becomes?: string | null }) => ("becomes" in holder && holder.becomes !== undefined ? holder.becomes : "Live view");

function partTitle(part: ShapePart): string | undefined {
  if (part.becomes) return `${part.opens ? "Click to look inside. " : ""}Drag between cells for a ${part.becomes} cell, or into the message`;
  return part.why;
}

function StepLine({ step }: { step: ShapeStep }) {
  const [open, setOpen] = useState(false);
  return (
    <li className="contents-step" style={{ paddingLeft: (step.depth ?? 0) * 14 }} title={step.error}>
      <span className={`contents-dot ${step.status ?? ""}`} />
      {step.how ? (
        <button type="button" className="contents-step-title" aria-expanded={open} onClick={() => setOpen(!open)}>
          {step.title} {open ? "⌄" : "›"}
        </button>
      ) : (
        <span className="contents-step-title">{step.title}</span>
      )}
      {step.rule ? <small className="contents-rule"> {step.rule}</small> : null}
      {step.error ? <span className="contents-error"> {step.error}</span> : null}
      {open && step.how ? <pre className="contents-how">{step.how}</pre> : null}
    </li>
  );
}

function HowItsMade({ shape, openRun }: { shape: CellShape; openRun?: (jobId: string) => void }) {
  const provenance = shape.provenance ?? {};
  const handles = (entries: { handle?: string; name?: string }[] | undefined) => (entries ?? []).map((e) => e.handle || e.name).join(", ");
  const lines: string[] = [];
  if (provenance.feeds?.length) lines.push(`Feeds ${handles(provenance.feeds)}`);
  const change = provenance.last_change;
  if (change) lines.push(`Last changed by ${change.actor ?? ""}, ${relativeAge(change.at)}: ${change.message ?? ""}`);
  const steps = shape.steps ?? [];
  let head: ReactNode;
  if (steps.length) {
    const run = shape.run;
    const age = run ? relativeAge(run.at) : "";
    head = (
      <>
        <ol className="contents-steps">
          {steps.map((step, index) => (
            <StepLine key={index} step={step} />
          ))}
        </ol>
        <p className="contents-run">
          {!run ? "Not run yet" : `${run.status === "failed" ? "Failed" : "Ran"}${age ? ` ${age}` : ""}`}
          {run && openRun && run.job_id ? (
            <>
              {" · "}
              <button type="button" className="contents-link" onClick={() => openRun(run.job_id as string)}>
                Open the run ›
              </button>
            </>
          ) : null}
        </p>
      </>
    );
  } else {
    const source = provenance.source ?? {};
    let text: string;
    if (source.kind === "cells" && source.cells?.length) text = `From ${handles(source.cells)}`;
    else if (source.kind === "provider") text = `From ${source.label || "its provider"}`;
    else if (source.kind === "job") text = `From ${source.label || "a job"}`;
    else if (source.kind === "person") text = "Written directly";
    else text = "Made here";
    head = <p>{text}</p>;
  }
  return (
    <Section title="How it's made">
      {head}
      {lines.map((line) => (
        <p key={line} className="contents-muted">
          {line}
        </p>
      ))}
    </Section>
  );
}

function Overview({ asset, shape, open }: { asset: Cell; shape: CellShape; open: Open }) {
  const { openRun } = useCellContext();
  const type = shape.type ?? {};
  const typeLabel = type.provider_label && type.provider_label !== type.label ? `${type.label ?? ""} · ${type.provider_label}` : (type.label ?? "");
  const chip = statusChip(shape.status);
  const parts = shape.parts ?? [];
  const valued = parts.filter((part) => "value" in part && part.value !== undefined);
  const grouped = new Map<string, ShapePart[]>();
  for (const part of parts) {
    if ("value" in part && part.value !== undefined) continue;
    const group = part.group ?? "";
    grouped.set(group, [...(grouped.get(group) ?? []), part]);
  }
  const fields = shape.fields ?? [];
  const hasValue = fields.length + valued.length > 0 || grouped.size > 0;
  return (
    <>
      <div className="contents-chips">
        <span className="contents-chip">
          {typeLabel} · <span className={`contents-status ${chip.tone}`} title={chip.title}>{chip.text}</span>
        </span>
        {shape.address ? <AddressChip address={shape.address} /> : null}
        {shape.layer?.label ? (
          <span className="contents-chip" title={shape.layer.detail}>
            {shape.layer.label}
          </span>
        ) : null}
      </div>
      <Section title="Value" empty={shape.parts_note || "No value yet"}>
        {hasValue ? (
          <>
            {fields.length + valued.length > 0 ? (
              <dl className="contents-values">
                {fields.map((field) => (
                  <div key={`f:${field.key}`}>
                    <dt>{field.label}</dt>
                    <dd>{field.masked ? "Hidden" : <PlainValue value={field.value} />}</dd>
                  </div>
                ))}
                {valued.map((part, index) => (
                  <div key={`p:${part.ref}:${index}`}>
                    <dt>{part.name}</dt>
                    <dd>
                      <PlainValue value={part.value} />
                    </dd>
                  </div>
                ))}
              </dl>
            ) : null}
            {[...grouped].map(([group, members]) => (
              <div key={group} className="contents-group">
                {group !== "Value" ? <h5>{group}</h5> : null}
                <ul>
                  {members.map((part, index) => (
                    <li
                      key={`${part.ref}:${index}`}
                      className={part.opens ? "contents-part opens" : "contents-part"}
                      title={partTitle(part)}
                      onPointerDown={(event) => {
                        if (part.ref === "") event.stopPropagation();
                        else startPartDrag(event, { sourceId: asset.id, sourceName: asset.name, ref: part.ref, name: part.name, becomes: part.becomes });
                      }}
                      onClick={() => {
                        if (part.opens) open({ path: part.ref, title: part.name });
                      }}
                    >
                      <span>{part.name}</span>
                      <span className="contents-muted">{[part.detail, relativeAge(part.since)].filter(Boolean).join(" ")}</span>
                    </li>
                  ))}
                </ul>
              </div>
            ))}
          </>
        ) : null}
      </Section>
      {shape.tools?.length ? (
        <Section title="Tools">
          <ul>
            {shape.tools.map((tool) => (
              <li key={tool.id}>{tool.title}</li>
            ))}
          </ul>
        </Section>
      ) : null}
      <HowItsMade shape={shape} openRun={openRun} />
    </>
  );
}

function LevelBody({ level, asset, open }: { level: TreeLevel; asset: Cell; open: Open }) {
  const drag = (event: PointerEvent, part: Omit<PartDrag, "sourceId" | "sourceName">) =>
    startPartDrag(event, { sourceId: asset.id, sourceName: asset.name, ...part });
  if (level.kind === "table") {
    const columns = level.columns ?? [];
    return (
      <table className="contents-table">
        <thead>
          <tr>
            <th />
            {columns.map((column) => (
              <th key={column}>{column}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {(level.rows ?? []).map((row) => {
            const label = rowLabel(row);
            return (
              <tr key={row.step} className="contents-row" onClick={() => open({ path: row.step, title: label })}>
                <td
                  className="contents-handle"
                  aria-label={`Drag ${label}`}
                  onPointerDown={(event) => drag(event, { ref: row.step, name: label, becomes: orLiveView(row) })}
                >
                  ⠿
                </td>
                {columns.map((column) => (
                  <td key={column}>
                    <ValueOf cell={row.cells?.[column]} title={`${label} ${column}`} open={open} />
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    );
  }
  if (level.kind === "fields")
    return (
      <dl className="contents-values">
        {(level.fields ?? []).map((field) => (
          <div key={field.key}>
            <dt>{field.key}</dt>
            <dd>
              <ValueOf cell={field} title={field.key} open={open} />
            </dd>
          </div>
        ))}
      </dl>
    );
  if (level.kind === "list")
    return (
      <ul className="contents-list">
        {(level.items ?? []).map((item) => {
          const value = "value" in item ? item.value : undefined;
          const name = value === undefined || value === null ? pathLabel(item.step) : typeof value === "string" ? value : JSON.stringify(value);
          return (
            <li key={item.step}>
              <span className="contents-handle" aria-label={`Drag ${name}`} onPointerDown={(event) => drag(event, { ref: item.step, name, becomes: orLiveView(item) })}>
                ⠿
              </span>{" "}
              <ValueOf cell={item} title={pathLabel(item.step)} open={open} />
            </li>
          );
        })}
      </ul>
    );
  return <PlainValue value={level.value} />;
}

function Drill({ asset, sceneId, trail, setTrail }: { asset: Cell; sceneId: string | null; trail: TrailEntry[]; setTrail: (trail: TrailEntry[]) => void }) {
  const ctx = useCellContext();
  const entry = trail[trail.length - 1];
  const [paging, setPaging] = useState({ path: entry.path, offset: 0 });
  const offset = paging.path === entry.path ? paging.offset : 0;
  const { level, failed } = useTreeLevel(ctx, asset.id, sceneId, asset.updated_at, entry.path, offset);
  const title = entry.title || level?.title || pathLabel(entry.path);
  const open: Open = (next) => setTrail([...trail, next]);
  const becomes = level ? orLiveView(level) : "Live view";
  const shown = level ? (level.kind === "table" ? (level.rows ?? []).length : level.kind === "list" ? (level.items ?? []).length : 0) : 0;
  const start = level?.offset ?? 0;
  return (
    <div className="contents-drill">
      <nav className="contents-trail">
        <button type="button" onClick={() => setTrail([])}>
          {asset.name}
        </button>
        {trail.map((step, index) => (
          <span key={`${step.path}:${index}`}>
            {" › "}
            {index < trail.length - 1 ? (
              <button type="button" onClick={() => setTrail(trail.slice(0, index + 1))}>
                {step.title || pathLabel(step.path)}
              </button>
            ) : (
              <span aria-current="page">{title}</span>
            )}
          </span>
        ))}
      </nav>
      <div className="contents-chips">
        {level?.address ? <AddressChip address={level.address} /> : null}
        <span
          className="contents-chip contents-drag"
          title={becomes === null ? "Drag into the message" : "Drag between cells, or into the message"}
          onPointerDown={(event) => startPartDrag(event, { sourceId: asset.id, sourceName: asset.name, ref: entry.path, name: title, becomes })}
        >
          ⠿ Drag out
        </span>
        {level ? <span className="contents-chip">{`${level.label ?? ""}${level.positional ? " · named by position" : ""}`}</span> : null}
      </div>
      {level ? <LevelBody level={level} asset={asset} open={open} /> : <p className="contents-muted">{failed ? "Nothing there now." : "Loading…"}</p>}
      {level?.positional ? <p className="contents-warning">No ids here: each item is named by its position and moves if the list is re-ordered.</p> : null}
      {level && typeof level.total === "number" && level.total > start + shown ? (
        <button type="button" className="contents-next" onClick={() => setPaging({ path: entry.path, offset: start + 50 })}>
          {`Showing ${start + 1}–${start + shown} of ${level.total} · next`}
        </button>
      ) : null}
    </div>
  );
}

export function CellContentsPanel({ asset, sceneId }: CellContentsPanelProps) {
  const ctx = useCellContext();
  const scene = sceneId ?? ctx.sceneId ?? null;
  const [trail, setTrail] = useState<TrailEntry[]>([]);
  const { shape, failed } = useCellShape(ctx, asset.id, scene, asset.updated_at);
  useEscapeLayer(trail.length > 0, () => setTrail((now) => now.slice(0, -1)));
  useEffect(() => setTrail([]), [asset.id]);
  const signedIn = Boolean(ctx.serverBaseUrl && ctx.authToken);
  let body: ReactNode;
  if (trail.length > 0) body = <Drill key={asset.id} asset={asset} sceneId={scene} trail={trail} setTrail={setTrail} />;
  else if (shape) body = <Overview asset={asset} shape={shape} open={(entry) => setTrail([entry])} />;
  else body = <p className="contents-muted">{failed || !signedIn ? "Details unavailable right now." : "\u00a0"}</p>;
  const openRun = ctx.openRun;
  return (
    <div className="cell-contents">
      {body}
      {trail.length === 0 && ctx.serverBaseUrl ? (
        <CellActivityPanel
          serverBaseUrl={ctx.serverBaseUrl}
          authToken={ctx.authToken ?? null}
          sceneId={scene ?? ""}
          cellId={asset.id}
          onOpenJob={openRun ? (jobId) => openRun(jobId) : undefined}
        />
      ) : null}
    </div>
  );
}
