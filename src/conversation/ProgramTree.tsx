// A plan's raw program as a numbered tree, for a finished plan whose steps were never written out.
import { isPlainRecord } from "../lib/records";
import { MAX_PLAN_DEPTH, nodeParams, programNodeKind, type ProgramNode } from "../conversationModel/planModel";
import { compactJson } from "../conversationModel/planSteps";

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

function IdArrow({ node }: { node: ProgramNode }) {
  const id = text(node.id);
  return id ? (
    <>
      {" → "}
      <code>{id}</code>
    </>
  ) : null;
}

function Operand({ value }: { value: unknown }) {
  return <code>{typeof value === "string" ? value : compactJson(value)}</code>;
}

function NodeItem({ node, depth }: { node: unknown; depth: number }) {
  const kind = programNodeKind(node);
  if (kind === "unknown" || !isPlainRecord(node))
    return (
      <li data-kind="unknown">
        <code>{compactJson(node)}</code>
      </li>
    );
  const params = nodeParams(node);
  const hasParams = Object.keys(params).length > 0;
  const op = text(node.op) ?? "?";
  let rest: React.ReactNode = null;
  if (kind === "tool" || kind === "control")
    rest = (
      <>
        <IdArrow node={node} />
        {hasParams && <code className="tovrel-chat-tree-params"> {compactJson(params)}</code>}
      </>
    );
  else if (kind === "transform") {
    const value = params.be ?? params.to;
    rest = (
      <>
        <IdArrow node={node} />
        {value !== undefined && (
          <>
            {" "}
            <Operand value={value} />
          </>
        )}
      </>
    );
  } else if (kind === "map")
    rest = (
      <>
        {" over "}
        <Operand value={params.over} />
        {" as "}
        <Operand value={params.as} />
        <IdArrow node={node} />
        <ProgramTree nodes={node.do} depth={depth + 1} />
      </>
    );
  else if (kind === "if")
    rest = (
      <>
        {params.cond !== undefined && (
          <>
            {" if "}
            <Operand value={params.cond} />
          </>
        )}
        <IdArrow node={node} />
        <ProgramTree nodes={node.then} depth={depth + 1} />
        {Array.isArray(node.else) && (
          <>
            <div className="tovrel-chat-tree-else">else</div>
            <ProgramTree nodes={node.else} depth={depth + 1} />
          </>
        )}
      </>
    );
  else if (kind === "parallel")
    rest = (
      <>
        <IdArrow node={node} />
        {(Array.isArray(node.branches) ? node.branches : []).map((branch, index) => (
          <div key={index} className="tovrel-chat-tree-branch">
            branch {index}
            <ProgramTree nodes={Array.isArray(branch) ? branch : [branch]} depth={depth + 1} />
          </div>
        ))}
      </>
    );
  return (
    <li data-kind={kind}>
      <strong>{op}</strong>
      {rest}
    </li>
  );
}

export function ProgramTree({ nodes, depth = 0 }: { nodes: unknown; depth?: number }) {
  const list: unknown[] = Array.isArray(nodes) ? nodes : [];
  if (depth === 0 && list.length === 0) return <div className="tovrel-chat-tree-empty">(empty program)</div>;
  if (list.length === 0) return null;
  // Past the depth every walk stops at, the tree says there is more rather than draw it.
  if (depth >= MAX_PLAN_DEPTH) return <div className="tovrel-chat-tree-more">…</div>;
  return (
    <ol className="tovrel-chat-tree" style={{ paddingLeft: depth === 0 ? 42 : 16 }}>
      {list.map((node, index) => (
        <NodeItem key={index} node={node} depth={depth} />
      ))}
    </ol>
  );
}
