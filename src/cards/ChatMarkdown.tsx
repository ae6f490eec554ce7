// The agent's Markdown: GitHub tables and lists, hard line breaks, math. Raw HTML is never
// interpreted: a few harmless inline wrappers are dropped, a line-break tag becomes a break, and
// whatever else is left shows as the literal text the agent wrote.
import { memo, useContext, useMemo, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import rehypeKatex from "rehype-katex";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { ConnectCard } from "./ConnectCard";
import { connectLink, connectLinkText } from "../conversationModel/connectLink";
import { openableUrl } from "../lib/openExternal";
import { ChatApiContext } from "../conversationModel/contexts";
import { webUrl } from "../conversationModel/listHelpers";
import { escapeMathDollars } from "./mathDollars";
import { OutsideLink } from "../ui/OutsideLink";

type MdNode = { type: string; value?: string; url?: string; children?: MdNode[] };

const DROPPED_TAG = /^<\/?(span|bdi|font)(\s[^>]*)?>$/i;
const BREAK_TAG = /^<br\s*\/?>$/i;
const POINTING_MARKS = /(?:(?:👉|🔗|↗)\uFE0F?\s*)+$/u;

function tidyChildren(node: MdNode, serviceBase: string | null): void {
  if (!node.children) return;
  for (const child of node.children) tidyChildren(child, serviceBase);
  const children: MdNode[] = [];
  for (const child of node.children) {
    if (child.type === "html") {
      const tag = (child.value ?? "").trim();
      if (DROPPED_TAG.test(tag)) continue;
      if (BREAK_TAG.test(tag)) {
        children.push({ type: "break" });
        continue;
      }
      children.push({ type: "text", value: child.value ?? "" });
      continue;
    }
    children.push(child);
  }
  children.forEach((child, index) => {
    const before = children[index - 1];
    if (index === 0 || child.type !== "link" || before.type !== "text" || !connectLink(child.url, serviceBase)) return;
    before.value = (before.value ?? "").replace(POINTING_MARKS, "");
  });
  node.children = children;
}

const remarkTidy = (serviceBase: string | null) => () => (tree: MdNode) => tidyChildren(tree, serviceBase);

const block = (className: string) =>
  function Block({ children }: { children?: ReactNode }) {
    return <div className={className}>{children}</div>;
  };

/** The drawn blocks of the agent's Markdown; links read the service's address to tell connection links. */
export function markdownComponents(serviceBase: string | null): Components {
  return {
    h1: block("tovrel-chat-md-h3"),
    h2: block("tovrel-chat-md-h4"),
    h3: block("tovrel-chat-md-h5"),
    h4: block("tovrel-chat-md-h5"),
    h5: block("tovrel-chat-md-h5"),
    h6: block("tovrel-chat-md-h5"),
    p: ({ children }) => <p className="tovrel-chat-md-p">{children}</p>,
    ul: ({ children }) => <ul className="tovrel-chat-md-ul">{children}</ul>,
    ol: ({ children, start }) => (
      <ol className="tovrel-chat-md-ol" start={start}>
        {children}
      </ol>
    ),
    blockquote: ({ children }) => <blockquote className="tovrel-chat-md-quote">{children}</blockquote>,
    hr: () => <hr className="tovrel-chat-md-hr" />,
    pre: ({ children }) => <pre className="tovrel-chat-md-pre">{children}</pre>,
    table: ({ children }) => (
      <div className="tovrel-chat-md-table-wrap">
        <table className="tovrel-chat-md-table">{children}</table>
      </div>
    ),
    a: ({ href, children }) => {
      const connect = connectLink(href, serviceBase);
      if (connect) return <ConnectCard token={connect.token} url={connect.url} linkText={connectLinkText(children)} />;
      if (href?.startsWith("#")) return <a href={href}>{children}</a>;
      const target = href ? openableUrl(href) : null;
      if (!target) return <span className="tovrel-chat-md-link-refused">{children}</span>;
      return <OutsideLink href={target}>{children}</OutsideLink>;
    },
    img: ({ src, alt }) => {
      const source = typeof src === "string" ? webUrl(src) : null;
      if (!source) return <span className="tovrel-chat-md-img-alt">{alt ?? ""}</span>;
      return <img className="tovrel-chat-md-img" src={source} alt={alt ?? ""} loading="lazy" referrerPolicy="no-referrer" />;
    },
  };
}

const KATEX_OPTIONS = { trust: false, throwOnError: false, strict: "ignore" } as const;

export const ChatMarkdown = memo(function ChatMarkdown({ text }: { text: string }) {
  const api = useContext(ChatApiContext);
  const base = api?.baseUrl ?? null;
  const setup = useMemo(
    () => ({
      remark: [[remarkGfm, { singleTilde: false }], remarkBreaks, remarkMath, remarkTidy(base)] as never,
      components: markdownComponents(base),
    }),
    [base],
  );
  return (
    <Markdown remarkPlugins={setup.remark} rehypePlugins={[[rehypeKatex, KATEX_OPTIONS]]} components={setup.components}>
      {escapeMathDollars(text)}
    </Markdown>
  );
});

export function renderMarkdown(text: string): ReactNode {
  return <ChatMarkdown text={text} />;
}
