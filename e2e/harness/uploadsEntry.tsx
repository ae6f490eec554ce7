// Client modules for flows that drive them directly in a blank page of the service's origin.
import { createRoot } from "react-dom/client";
import { HtmlMessageFrame } from "../../src/cards/HtmlMessageFrame";
import { folderFromPicker, runFileUpload, runFolderUpload, zipFolder } from "../../src/uploads";

function mountFrame(html: string, editable: boolean): void {
  const edits: (string | undefined)[] = [];
  Object.assign(window, { frameEdits: edits });
  const root = document.createElement("div");
  document.body.append(root);
  createRoot(root).render(<HtmlMessageFrame html={html} onEdit={editable ? (edit) => edits.push(edit) : undefined} />);
}

Object.assign(window, { clientModules: { folderFromPicker, runFileUpload, runFolderUpload, zipFolder, mountFrame } });
