// Pages the service renders for cells: the experience pages (the note and to-do list editors the
// client fetches as HTML and frames with an injected context) and the render page of framed cells,
// each speaking the client's frame messages; and the cell actions their toolbars run.
import type { Hono, MiddlewareHandler } from "hono";
import type { Cell } from "./records.ts";
import type { Sessions } from "./sessions.ts";
import { NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const escape = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#039;");

// Shared by both experience pages: the message plumbing and find over the page's text.
const EXPERIENCE_RUNTIME = `
const ctx = window.__TOVREL_EXPERIENCE_CONTEXT || { asset: { fields: {} }, mode: "preview" };
const post = (message) => parent.postMessage(Object.assign({ source: "tovrelExperience" }, message), "*");
document.body.dataset.platform = ctx.platform || "web";
document.body.dataset.size = ctx.size || "fullscreen";
const status = document.getElementById("status");
const find = { query: "", matches: [], at: 0 };
function report() {
  const text = searchableText();
  post({ type: "findResult", count: find.matches.length, at: find.at, positions: find.matches.slice(0, 300).map((i) => i / Math.max(text.length, 1)) });
  showMatch();
}
function search(query) {
  find.query = (query || "").trim().toLowerCase();
  find.matches = [];
  find.at = 0;
  const text = searchableText().toLowerCase();
  if (find.query) for (let i = text.indexOf(find.query); i !== -1 && find.matches.length < 1000; i = text.indexOf(find.query, i + find.query.length)) find.matches.push(i);
  if (find.query) report(); else showMatch();
}
window.addEventListener("message", (event) => {
  if (event.source !== parent) return;
  const message = event.data;
  if (!message || message.source !== "tovrelHost") return;
  if (message.type === "find") search(message.query);
  else if (message.type === "findStep" && find.matches.length) {
    find.at = (find.at + message.by + find.matches.length) % find.matches.length;
    report();
  } else if (message.type === "saved") status.textContent = "Saved";
  else if (message.type === "saveFailed") status.textContent = "Not saved";
  else hostMessage(message);
});
document.addEventListener("keydown", (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "f") {
    event.preventDefault();
    post({ type: "findOpen" });
  }
});
`;

const NOTE_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>Note</title>
<style>body{margin:0;font:15px/1.5 system-ui;background:transparent;color:CanvasText}textarea{box-sizing:border-box;width:100%;height:calc(100vh - 2.5em);border:0;padding:var(--note-top-inset,16px) 16px 16px;font:inherit;background:transparent;color:inherit;resize:none;outline:none}footer{display:flex;gap:8px;padding:0 16px;color:GrayText}</style>
</head><body>
<textarea id="editor" aria-label="Note"></textarea>
<footer><span id="status" role="status"></span><span id="find-status"></span><button id="done" type="button">Done</button></footer>
<script>
${EXPERIENCE_RUNTIME}
const editor = document.getElementById("editor");
const findStatus = document.getElementById("find-status");
editor.value = typeof ctx.asset.fields.content === "string" ? ctx.asset.fields.content : "";
editor.readOnly = ctx.mode !== "edit";
const firstLine = (text) => (text.split("\\n").find((line) => line.trim()) || "").replace(/^#{1,6}\\s+/, "").trim();
function searchableText() { return editor.value; }
function showMatch() {
  findStatus.textContent = find.matches.length ? "Match " + (find.at + 1) + " of " + find.matches.length : "";
  if (find.matches.length) editor.setSelectionRange(find.matches[find.at], find.matches[find.at] + find.query.length);
}
function hostMessage(message) {
  if (message.type === "focus") editor.focus();
  else if (message.type === "setFields" && document.activeElement !== editor) editor.value = message.fields && typeof message.fields.content === "string" ? message.fields.content : "";
}
editor.addEventListener("input", () => post({ type: "change", content: editor.value, title: firstLine(editor.value) }));
editor.addEventListener("blur", () => post({ type: "blur" }));
document.getElementById("done").addEventListener("click", () => post({ type: "command", command: "done" }));
post({ type: "ready" });
</script></body></html>`;

const TODO_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>To-do list</title>
<style>body{margin:0;padding:12px;font:14px/1.5 system-ui;color:CanvasText}ul{list-style:none;padding:0}</style>
</head><body>
<ul id="todos" aria-label="To-dos"></ul>
<form id="add"><input id="text" aria-label="New to-do" placeholder="Add a to-do"></form>
<span id="status" role="status"></span>
<script>
${EXPERIENCE_RUNTIME}
let fields = Object.assign({}, ctx.asset.fields);
const list = document.getElementById("todos");
const todos = () => (Array.isArray(fields.todos) ? fields.todos : []);
function searchableText() { return todos().map((todo) => todo.text).join("\\n"); }
function showMatch() {}
function draw() {
  list.replaceChildren(...todos().map((todo, index) => {
    const item = document.createElement("li");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = Boolean(todo.done);
    box.disabled = ctx.mode !== "edit";
    box.setAttribute("aria-label", todo.text);
    box.addEventListener("change", () => update(todos().map((t, i) => (i === index ? Object.assign({}, t, { done: box.checked }) : t))));
    item.append(box, " ", todo.text);
    return item;
  }));
}
function update(next) {
  fields = Object.assign({}, fields, { todos: next, todos_updated_at: new Date().toISOString() });
  draw();
  post({ type: "change", fields });
}
function hostMessage(message) {
  if (message.type === "setFields" && message.fields) { fields = message.fields; draw(); }
}
document.getElementById("add").addEventListener("submit", (event) => {
  event.preventDefault();
  const input = document.getElementById("text");
  if (!input.value.trim() || ctx.mode !== "edit") return;
  update(todos().concat([{ id: String(Date.now()), text: input.value.trim(), done: false }]));
  input.value = "";
});
draw();
post({ type: "ready" });
</script></body></html>`;

const EXPERIENCE_PAGES: Record<string, string> = { "tovrel/note": NOTE_PAGE, "tovrel/todolist": TODO_PAGE };

// The items a rendered page announces for the client's toolbar.
const PAGE_TOOLBAR = [
  { id: "refresh", title: "Refresh", icon: "arrow.clockwise" },
  { id: "paste", title: "Paste rows", icon: "doc.on.clipboard", wants: "clipboardText" },
];

function cellBody(cell: Cell): string {
  const fields = (cell.fields && typeof cell.fields === "object" ? cell.fields : {}) as Record<string, unknown>;
  const parts: string[] = [];
  if (Array.isArray(fields.columns) && Array.isArray(fields.rows)) {
    const head = fields.columns.map((column) => `<th>${escape(String(column))}</th>`).join("");
    const rows = fields.rows
      .map((row) => `<tr>${(Array.isArray(row) ? row : []).map((value) => `<td>${escape(String(value))}</td>`).join("")}</tr>`)
      .join("");
    parts.push(`<table><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table>`);
  }
  if (Array.isArray(fields.links)) {
    const links = fields.links
      .filter((link: unknown): link is { label: string; url: string } => {
        const candidate = link as { label?: unknown; url?: unknown } | null;
        return typeof candidate?.label === "string" && typeof candidate.url === "string";
      })
      .map((link) => `<li><a href="${escape(link.url)}">${escape(link.label)}</a></li>`)
      .join("");
    parts.push(`<ul class="links">${links}</ul>`);
  }
  if (typeof cell.description === "string") parts.push(`<p>${escape(cell.description)}</p>`);
  return parts.join("");
}

function renderPage(cell: Cell, theme: string): string {
  return `<!doctype html>
<html data-theme="${escape(theme)}"><head><meta charset="utf-8"><title>${escape(cell.name)}</title>
<style>body{margin:0;padding:12px;font:14px/1.5 system-ui}mark{background:rgba(240,165,0,.3)}mark.now{background:#f0a500}td,th{padding:2px 8px;border-bottom:1px solid #8884}</style>
</head><body>
<h1>${escape(cell.name)}</h1>
<main id="content">${cellBody(cell)}</main>
<p id="action-status" role="status"></p>
<script>
const toolbar = ${JSON.stringify(PAGE_TOOLBAR).replace(/</g, "\\u003c")};
const post = (message) => parent.postMessage(message, "*");
const content = document.getElementById("content");
let navigate = false;
let marks = [];
let at = 0;
function clearMarks() {
  for (const mark of marks) mark.replaceWith(document.createTextNode(mark.textContent));
  content.normalize();
  marks = [];
}
function result() {
  marks.forEach((mark, index) => mark.classList.toggle("now", index === at));
  post({ type: "tovrel:find-result", count: marks.length, at, positions: marks.slice(0, 300).map((mark) => mark.offsetTop / Math.max(document.body.scrollHeight, 1)) });
}
function search(query) {
  clearMarks();
  at = 0;
  const q = String(query || "").trim().toLowerCase();
  if (!q) return;
  const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
  const nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  for (const node of nodes) {
    let rest = node;
    for (let i = rest.data.toLowerCase().indexOf(q); i !== -1; i = rest.data.toLowerCase().indexOf(q)) {
      const hit = rest.splitText(i);
      rest = hit.splitText(q.length);
      const mark = document.createElement("mark");
      hit.replaceWith(mark);
      mark.append(hit);
      marks.push(mark);
    }
  }
  result();
}
window.addEventListener("message", (event) => {
  if (event.source !== parent) return;
  const message = event.data || {};
  if (message.type === "tovrel:chrome") post({ type: "tovrel:toolbar", items: toolbar });
  else if (message.type === "tovrel:toolbarAction") document.getElementById("action-status").textContent = "Ran " + message.id + ("text" in message ? " with " + message.text : "");
  else if (message.type === "tovrel:links") navigate = message.navigate === true;
  else if (message.type === "tovrel:find") search(message.q);
  else if (message.type === "tovrel:find-step" && marks.length) {
    at = (at + message.by + marks.length) % marks.length;
    result();
  }
});
document.addEventListener("click", (event) => {
  const link = event.target.closest && event.target.closest("a[href]");
  if (!link || !navigate) return;
  event.preventDefault();
  post({ type: "tovrel:navigate", url: link.getAttribute("href") });
});
document.addEventListener("keydown", (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "f") {
    event.preventDefault();
    post({ type: "tovrel:find-open" });
  }
});
post({ type: "tovrel:find-ready" });
</script></body></html>`;
}

export function mountCellPages(app: Hono<Env>, store: () => Store, sessions: Sessions, requireUser: MiddlewareHandler<Env>): void {
  // The experience pages are fetched with the bearer; the page's own address is its base.
  app.get("/api/asset-experiences/:provider/:kind/index.html", requireUser, (c) => {
    const page = EXPERIENCE_PAGES[`${c.req.param("provider")}/${c.req.param("kind")}`];
    if (!page) throw new NotFound("no such experience");
    return c.html(page);
  });

  // A frame's address carries the session token: the frame cannot send a header.
  app.get("/api/widgets/:id/render", (c) => {
    const userId = sessions.userFor(c.req.query("token") ?? null);
    if (!userId) return c.html("<!doctype html><p>Sign in to see this cell.</p>", 401);
    const cell = store().findCell(userId, c.req.param("id"));
    if (!cell) throw new NotFound("cell not found");
    const theme = c.req.query("theme") === "light" ? "light" : "dark";
    return c.html(renderPage(cell, theme), 200, { "Referrer-Policy": "no-referrer", "Cache-Control": "no-store" });
  });

  app.post("/api/assets/:id/actions/:action", requireUser, (c) => {
    const cell = store().findCell(c.get("userId"), c.req.param("id"));
    if (!cell) throw new NotFound("cell not found");
    const toolbar = Array.isArray(cell.widget_data?.toolbar) ? (cell.widget_data.toolbar as { id?: unknown }[]) : [];
    if (!toolbar.some((item) => item.id === c.req.param("action"))) throw new NotFound("no such action");
    return c.json({ ok: true, action: c.req.param("action") });
  });
}
