// The files a cell can be downloaded as: a spreadsheet of its rows and a small PDF of its content.
import { Hono } from "hono";
import type { Cell } from "./records.ts";
import { NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** Headers and rows from the cell's table view, else from its own fields. */
function tableOf(cell: Cell): { headers: unknown[]; rows: unknown[] } {
  const data = isObject(cell.widget_data) ? cell.widget_data : {};
  if (Array.isArray(data.rows)) return { headers: Array.isArray(data.headers) ? data.headers : [], rows: data.rows };
  const fields = isObject(cell.fields) ? cell.fields : {};
  return { headers: Array.isArray(fields.columns) ? fields.columns : [], rows: Array.isArray(fields.rows) ? fields.rows : [] };
}

function csvField(value: unknown): string {
  const text = value === null || value === undefined ? "" : typeof value === "string" ? value : JSON.stringify(value);
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function cellCsv(cell: Cell): string {
  const { headers, rows } = tableOf(cell);
  const lines = [headers, ...rows.map((row): unknown[] => (Array.isArray(row) ? row : isObject(row) ? headers.map((h) => row[String(h)]) : [row]))];
  return lines.filter((line) => line.length > 0).map((line) => line.map(csvField).join(",")).join("\r\n") + "\r\n";
}

/** One page with the cell's name; enough for a viewer to open. */
export function cellPdf(cell: Cell): string {
  const title = cell.name.replace(/[()\\]/g, "\\$&").replace(/[^\x20-\x7e]/g, "?");
  const stream = `BT /F1 18 Tf 72 720 Td (${title}) Tj ET`;
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(body.length);
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return body;
}

export function mountCellExports(store: () => Store) {
  const area = new Hono<Env>();
  const find = (userId: string, id: string) => {
    const cell = store().findCell(userId, id);
    if (!cell) throw new NotFound("cell not found");
    return cell;
  };
  area.get("/views/:id/export", (c) =>
    c.body(cellCsv(find(c.get("userId"), c.req.param("id"))), 200, { "Content-Type": "text/csv; charset=utf-8" }),
  );
  area.get("/views/:id/pdf", (c) => c.body(cellPdf(find(c.get("userId"), c.req.param("id"))), 200, { "Content-Type": "application/pdf" }));
  return area;
}
