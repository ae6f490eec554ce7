import { useCallback, useEffect, useRef, useState } from "react";
import type { Cell } from "../lib/types";
import { openExternal } from "../lib/openExternal";
import { useCellContext } from "./CellContext";
import type { CellSize } from "./cellSize";
import {
  buildExperienceContext,
  buildExperienceDocument,
  canonicalFields,
  changeStamp,
  COMMIT_SAVE_MS,
  DRAFT_COMMIT_MS,
  DRAFT_SAVE_MS,
  experienceFor,
  experiencePageUrl,
  fetchExperienceMembers,
  fetchExperiencePage,
  fieldsObject,
  fileFromDataUrl,
  hasFileExtension,
  type ChromeInset,
} from "./experiences";
import { FRAME_SANDBOX, postToFrame, useFrameMessages, type FrameMessage } from "./frameMessages";
import { readFindReport, type FindResult, type FindTarget } from "./pageFinder";
import { serviceFetch } from "../lib/server";
import { FromService } from "../ui/FromService";
import { ScriptedFrame } from "../ui/ScriptedFrame";

type Props = {
  asset: Cell;
  size: CellSize | "fullscreen";
  readOnly?: boolean;
  onOpen?: () => void;
  autoFocus?: boolean;
  onChange?: (fields: Record<string, unknown>, name: string | null) => void;
  onSaved?: () => void;
  onExit?: (result: { empty: boolean }) => void;
  chromeInset?: ChromeInset;
  className?: string;
  onFindTarget?: (target: FindTarget) => void;
  onFindResult?: (result: FindResult) => void;
  onFindOpen?: () => void;
};

// What a save is sent to: fixed when the frame is bound, so that the exit commit of a frame
// re-bound to another cell still goes to the cell it was editing.
type Binding = { cellId: string; cellName: string; sceneId: string | null; base: string; token: string | null; editable: boolean };

/** A cell drawn by its experience page, which the service serves. */
export function AssetExperienceFrame(props: Props) {
  return (
    <FromService>
      <ExperiencePage {...props} />
    </FromService>
  );
}

function ExperiencePage(props: Props) {
  const { asset, size, readOnly = false, chromeInset, className } = props;
  const context = useCellContext();
  const experience = experienceFor(asset);
  const base = context.serverBaseUrl ?? "";
  const token = context.authToken ?? null;
  const sceneId = context.sceneId ?? null;
  const editable = !readOnly && Boolean(token) && Boolean(sceneId);
  const canUpload = editable && Boolean(context.uploadFile);

  const [doc, setDoc] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const frame = useRef<HTMLIFrameElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const uploadFile = useRef(context.uploadFile);
  uploadFile.current = context.uploadFile;

  const pending = useRef<Record<string, unknown>>(fieldsObject(asset));
  const pendingName = useRef<string | null>(null);
  const lastSaved = useRef<string | null>(null);
  const lastCommitted = useRef<string | null>(null);
  const ownStamp = useRef<string | null>(null);
  const draftTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const commitTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const binding = useRef<Binding>({ cellId: asset.id, cellName: asset.name, sceneId, base, token, editable });

  // What a load reads without being a reason to load again (a new cell object, say, after a save).
  const loadInputs = useRef({ asset, canUpload, theme: context.theme, chromeInset });
  loadInputs.current = { asset, canUpload, theme: context.theme, chromeInset };

  const post = useCallback(
    (type: string, fields: Record<string, unknown> = {}) => postToFrame(frame.current, { source: "tovrelHost", type, ...fields }),
    [],
  );

  const cancelTimers = useCallback(() => {
    clearTimeout(draftTimer.current);
    clearTimeout(commitTimer.current);
    draftTimer.current = undefined;
    commitTimer.current = undefined;
  }, []);

  const save = useCallback(async (kind: "draft" | "commit", bound: Binding = binding.current) => {
    if (!bound.editable || !bound.base || !bound.sceneId) return;
    const fields = pending.current;
    const form = canonicalFields(fields);
    if (form === lastSaved.current && (kind === "draft" || form === lastCommitted.current)) return;
    lastSaved.current = form;
    if (kind === "commit") lastCommitted.current = form;
    ownStamp.current = changeStamp(fields);
    const body: Record<string, unknown> = { fields, commit: kind === "commit" };
    if (pendingName.current && pendingName.current !== bound.cellName) body.name = pendingName.current;
    try {
      const answer = await serviceFetch(
        `${bound.base}/api/scenes/${encodeURIComponent(bound.sceneId)}/assets/${encodeURIComponent(bound.cellId)}`,
        {
          method: "PATCH",
          credentials: "include",
          headers: { "Content-Type": "application/json", ...(bound.token ? { Authorization: `Bearer ${bound.token}` } : {}) },
          body: JSON.stringify(body),
        },
      );
      if (!answer.ok) throw new Error((await answer.text()) || `Save failed (${answer.status})`);
      post("saved");
      if (kind === "commit") latest.current.onSaved?.();
    } catch (error) {
      console.error("[AssetExperienceFrame] save failed", error);
      lastSaved.current = null;
      lastCommitted.current = null;
      post("saveFailed");
    }
  }, [post]);

  // Bound to one cell: re-binding or going away commits what was typed, at once.
  useEffect(() => {
    const bound: Binding = { cellId: asset.id, cellName: asset.name, sceneId, base, token, editable };
    binding.current = bound;
    return () => {
      cancelTimers();
      latest.current.onExit?.({ empty: experience?.isEmpty(pending.current) ?? false });
      void save("commit", bound);
    };
  }, [asset.id, asset.name, editable, token, sceneId, base, experience, cancelTimers, save]);

  useEffect(() => {
    const { asset: cell, canUpload: uploads, theme, chromeInset: inset } = loadInputs.current;
    setDoc(null);
    setFailed(false);
    pending.current = fieldsObject(cell);
    pendingName.current = null;
    lastSaved.current = lastCommitted.current = canonicalFields(pending.current);
    if (!experience || !base) return;
    let live = true;
    Promise.all([
      fetchExperiencePage(base, experience.id, token),
      editable && sceneId ? fetchExperienceMembers(base, sceneId, token) : Promise.resolve([]),
    ]).then(
      ([page, members]) => {
        if (!live) return;
        const experienceContext = buildExperienceContext({ cell, sceneId, editable, size, canUpload: uploads, theme, members, token });
        setDoc(buildExperienceDocument(page, experienceContext, experiencePageUrl(base, experience.id), inset));
      },
      (error: unknown) => {
        if (!live) return;
        console.error("[AssetExperienceFrame] failed to load", experience.id, error);
        setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, [asset.id, experience, size, editable, base, token, sceneId]);

  // A change made elsewhere reaches the page; the echo of this frame's own save does not.
  const stamp = changeStamp(fieldsObject(asset));
  useEffect(() => {
    if (doc && stamp !== ownStamp.current) post("setFields", { fields: fieldsObject(loadInputs.current.asset) });
  }, [doc, stamp, post]);

  const change = (data: FrameMessage) => {
    if (!editable || !experience) return;
    if (data.fields !== null && typeof data.fields === "object" && !Array.isArray(data.fields)) {
      pending.current = data.fields as Record<string, unknown>;
      pendingName.current = null;
    } else if (typeof data.content === "string") {
      pending.current = { ...pending.current, content: data.content, content_updated_at: new Date().toISOString() };
      if (typeof data.title === "string" && data.title && !hasFileExtension(asset.name)) pendingName.current = data.title;
    } else {
      return;
    }
    latest.current.onChange?.(pending.current, pendingName.current);
    cancelTimers();
    if (experience.saving === "draft") {
      draftTimer.current = setTimeout(() => {
        draftTimer.current = undefined;
        void save("draft");
      }, DRAFT_SAVE_MS);
      commitTimer.current = setTimeout(() => {
        commitTimer.current = undefined;
        void save("commit");
      }, DRAFT_COMMIT_MS);
    } else {
      commitTimer.current = setTimeout(() => {
        commitTimer.current = undefined;
        void save("commit");
      }, COMMIT_SAVE_MS);
    }
  };

  const uploadForFrame = async (data: FrameMessage) => {
    const upload = uploadFile.current;
    const todoId = data.todoId;
    if (!upload || typeof data.dataUrl !== "string" || !data.dataUrl || typeof data.name !== "string" || !data.name) {
      post("uploadFailed", { todoId });
      return;
    }
    try {
      const file = fileFromDataUrl(data.dataUrl, data.name, typeof data.mime === "string" ? data.mime : null);
      const stored = await upload(file);
      const attachment: Record<string, unknown> = { url: stored.url, name: data.name, type: file.type, size: file.size };
      if (typeof data.thumbnailDataUrl === "string" && data.thumbnailDataUrl) {
        try {
          const thumbName = `${data.name.replace(/\.[^.]*$/, "")}.thumb.jpg`;
          attachment.thumbnail_url = (await upload(fileFromDataUrl(data.thumbnailDataUrl, thumbName, "image/jpeg"))).url;
        } catch {
          // The attachment stands without its thumbnail.
        }
      }
      post("uploadResult", { todoId, attachment });
    } catch (error) {
      console.error("[AssetExperienceFrame] upload failed", error);
      post("uploadFailed", { todoId });
    }
  };

  const openPicker = (accept: string) => {
    const input = picker.current;
    if (!input) return;
    input.accept = accept;
    input.value = "";
    input.click();
  };

  const uploadPicked = async (file: File) => {
    const upload = uploadFile.current;
    if (!upload) return;
    post("insertUploadPlaceholder");
    try {
      const stored = await upload(file);
      post("resolveUploadPlaceholder", { markdown: file.type.startsWith("image/") ? `![](${stored.url})` : `[${file.name}](${stored.url})` });
    } catch (error) {
      console.error("[AssetExperienceFrame] upload failed", error);
      post("resolveUploadPlaceholder", { markdown: "" });
      post("saveFailed");
    }
  };

  useFrameMessages(frame, (data) => {
    if (data.source !== "tovrelExperience") return;
    const current = latest.current;
    switch (data.type) {
      case "ready":
        if (current.autoFocus) post("focus");
        current.onFindTarget?.({ find: (query) => post("find", { query }), step: (by) => post("findStep", { by }) });
        break;
      case "findResult":
        current.onFindResult?.(readFindReport(data));
        break;
      case "findOpen":
        current.onFindOpen?.();
        break;
      case "change":
        change(data);
        break;
      case "blur":
        if (draftTimer.current !== undefined) {
          clearTimeout(draftTimer.current);
          draftTimer.current = undefined;
          void save("draft");
        }
        break;
      case "uploadFile":
        void uploadForFrame(data);
        break;
      case "openUrl":
        if (typeof data.url === "string" && /^https?:/i.test(data.url)) void openExternal(data.url);
        break;
      case "command":
        if (data.command === "open") current.onOpen?.();
        else if (data.command === "done") {
          cancelTimers();
          void save("commit");
        } else if (data.command === "pickPhoto") openPicker("image/*");
        else if (data.command === "pickFile") openPicker("");
        break;
    }
  });

  if (!experience) return null;
  return (
    <div className={className ? `wt-experience-wrap ${className}` : "wt-experience-wrap"} data-size={size}>
      {doc ? (
        <ScriptedFrame frameRef={frame} className="wt-experience-frame" title={asset.name} html={doc} sandbox={FRAME_SANDBOX} />
      ) : (
        <div className="wt-experience-loading">{failed ? "Could not load." : null}</div>
      )}
      {canUpload ? (
        <input
          ref={picker}
          type="file"
          hidden
          onChange={(event) => {
            const file = event.target.files?.[0];
            if (file) void uploadPicked(file);
          }}
        />
      ) : null}
    </div>
  );
}
