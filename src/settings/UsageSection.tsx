import { useEffect, useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { usageApi } from "../lib/api/search";
import type { Scene } from "../lib/types";
import {
  dayBars,
  formatCost,
  formatCount,
  formatDay,
  hasBreakdown,
  providerName,
  shortModel,
  USAGE_PERIODS,
  type UsagePeriod,
  type UsageProvider,
  type UsageReport,
} from "./usageReport";

const calls = (count: number | undefined) => `${formatCount(count)} calls`;

export function UsageSection({ scene, isWorld }: { scene: Scene; isWorld?: boolean }) {
  const [period, setPeriod] = useState<UsagePeriod>("month");
  const [report, setReport] = useState<UsageReport | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [open, setOpen] = useState(false);
  const latest = useRef(0);
  const scope = isWorld ? "org" : "scene";

  useEffect(() => {
    const ticket = ++latest.current;
    setReport(null);
    setError(null);
    setLoading(true);
    usageApi
      .fetch({ scope, id: scene.id, period, breakdown: "all" })
      .then(
        (answer) => {
          if (ticket === latest.current) setReport((answer ?? {}));
        },
        (failure: unknown) => {
          if (ticket === latest.current) setError(errorText(failure));
        },
      )
      .finally(() => {
        if (ticket === latest.current) setLoading(false);
      });
  }, [scene.id, scope, period]);

  const totals = report?.totals ?? {};
  return (
    <div className="usage">
      <div className="usage-periods" role="group" aria-label="Period">
        {USAGE_PERIODS.map((p) => (
          <button
            key={p.id}
            type="button"
            className={p.id === period ? "usage-chip active" : "usage-chip"}
            aria-pressed={p.id === period}
            onClick={() => setPeriod(p.id)}
          >
            {p.label}
          </button>
        ))}
      </div>
      {error ? (
        <p className="settings-error" role="alert">
          {error}
        </p>
      ) : null}
      {loading && !report ? <div className="usage-total placeholder" aria-busy="true" /> : null}
      {report ? (
        <div className="usage-card">
          <div className="usage-total">{formatCost(totals.estimatedCost ?? 0)}</div>
          <dl className="usage-figures">
            <div>
              <dt>Input</dt>
              <dd>{formatCount(totals.inputTokens)}</dd>
            </div>
            <div>
              <dt>Output</dt>
              <dd>{formatCount(totals.outputTokens)}</dd>
            </div>
            <div>
              <dt>Requests</dt>
              <dd>{formatCount(totals.requestCount)}</dd>
            </div>
          </dl>
          {totals.hasEstimates ? <p className="settings-muted">Includes estimated costs</p> : null}
        </div>
      ) : null}
      {report && hasBreakdown(report) ? (
        <>
          <button type="button" className="usage-breakdown-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
            Breakdown <span aria-hidden="true">{open ? "⌄" : "›"}</span>
          </button>
          {open ? <Breakdown report={report} /> : null}
        </>
      ) : null}
    </div>
  );
}

function Breakdown({ report }: { report: UsageReport }) {
  const days = report.byDay ?? [];
  return (
    <div className="usage-breakdown">
      {days.length > 1 ? (
        <section aria-label="By day">
          <h4 className="settings-label">By day</h4>
          {dayBars(days).map(({ day, percent }, index) => (
            <div key={`${day.date}:${index}`} className="usage-row usage-day">
              <span className="usage-name">{formatDay(day.date)}</span>
              <span className="usage-bar">
                <span className="usage-bar-fill" style={{ width: `${percent}%` }} />
              </span>
              <span className="usage-cost">{formatCost(day.cost)}</span>
            </div>
          ))}
        </section>
      ) : null}
      {report.byScene?.length ? (
        <section aria-label="By scene">
          <h4 className="settings-label">By scene</h4>
          {report.byScene.map((row, index) => (
            <div key={row.sceneId ?? `private:${index}`} className="usage-row">
              <span className="usage-name">
                {row.name ?? "Private scenes"}
                {row.private && row.name ? <span className="usage-mark">private</span> : null}
              </span>
              <span className="usage-cost">{formatCost(row.cost)}</span>
              <span className="usage-count">{calls(row.requestCount)}</span>
            </div>
          ))}
        </section>
      ) : null}
      {report.byUser?.length ? (
        <section aria-label="By member">
          <h4 className="settings-label">By member</h4>
          {report.byUser.map((row, index) => (
            <div key={row.userId ?? `member:${index}`} className="usage-row">
              <span className="usage-name">
                {row.name}
                {(row.privateJobCount ?? 0) > 0 ? <span className="usage-mark">{row.privateJobCount} private</span> : null}
              </span>
              <span className="usage-cost">{formatCost(row.cost)}</span>
              <span className="usage-count">
                {formatCount(row.jobCount)} {row.jobCount === 1 ? "job" : "jobs"}
              </span>
            </div>
          ))}
        </section>
      ) : null}
      {report.byProvider?.length ? (
        <section aria-label="By provider">
          <h4 className="settings-label">By provider</h4>
          {report.byProvider.map((row, index) => (
            <ProviderRow key={`${row.provider}:${index}`} row={row} />
          ))}
        </section>
      ) : null}
      {report.byModel?.length ? (
        <section aria-label="By model">
          <h4 className="settings-label">By model</h4>
          {report.byModel.map((row, index) => (
            <div key={`${row.model}:${index}`} className="usage-row">
              <span className="usage-name">{shortModel(row.model)}</span>
              <span className="usage-cost">{formatCost(row.cost)}</span>
              <span className="usage-count">{calls(row.requestCount)}</span>
            </div>
          ))}
        </section>
      ) : null}
    </div>
  );
}

function ProviderRow({ row }: { row: UsageProvider }) {
  const [open, setOpen] = useState(false);
  const accounts = row.accounts ?? [];
  const folds = accounts.length > 1;
  const line = (
    <>
      <span className="usage-name">
        {providerName(row.provider)}
        {row.hasEstimates ? <span className="usage-mark">Est</span> : null}
      </span>
      <span className="usage-cost">{formatCost(row.cost)}</span>
      <span className="usage-count">{calls(row.requestCount)}</span>
      {folds ? <span aria-hidden="true">{open ? "⌄" : "›"}</span> : null}
    </>
  );
  if (!folds) return <div className="usage-row">{line}</div>;
  return (
    <>
      <button type="button" className="usage-row usage-provider" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {line}
      </button>
      {open ? (
        <div className="usage-accounts">
          {accounts.map((account, index) => (
            <div key={`${account.name ?? ""}:${index}`} className="usage-row usage-account">
              <span className="usage-name">{account.name}</span>
              <span className="usage-cost">{formatCost(account.cost)}</span>
              <span className="usage-count">{calls(account.requestCount)}</span>
            </div>
          ))}
        </div>
      ) : null}
    </>
  );
}
