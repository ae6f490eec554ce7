import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from "react";
import { defaultAnchorName, type Anchor } from "../conversationModel/anchors";
import { ControlGlyph } from "../icons/controlIcons";
import { agentsApi, scheduleApi } from "../lib/api/scenes";
import { transcribeApi } from "../lib/api/search";
import { errorText } from "../lib/apiFetch";
import { draftKeyFor } from "../lib/drafts";
import type { Schedule } from "../lib/records";
import { SchedulePicker, type SchedulePreview } from "../schedules/SchedulePicker";
import { scheduleShortLabel } from "../schedules/schedule";
import { usePopoverEdge } from "../schedules/usePopoverEdge";
import { useEscapeLayer } from "../ui/escapeLayers";
import { folderFromDrop, folderFromPicker, uploadsApi, type FolderListing, type FolderSource } from "../uploads";
import { chordLabel } from "../ui/keymap";
import { AgentChip } from "./AgentChip";
import { agentLabel, agentMatching, agentMenuRows, chooseAgent, EMPTY_AGENTS, readAgentList, type AgentList } from "./agentChoice";
import {
  AGENT_KEY,
  appendTranscript,
  clockText,
  draftStorageKey,
  fileCountText,
  formatAttachmentSize,
  PRIVATE_PREFIX,
  progressText,
  readStored,
  restoreAfterFailure,
  sendRefusal,
  writeStored,
  type FolderStage,
  type StagedAttachment,
} from "./composerState";
import { findMentionQuery, insertMention, rankMentionCandidates, withAgentCandidate, type MentionCandidate, type MentionQuery } from "./mentions";
import { carriesFiles } from "./useSceneDrop";
import { useMentionRoster } from "./useMentionRoster";
import { useScreenRecorder } from "./useScreenRecorder";
import { useVoiceRecorder } from "./useVoiceRecorder";
import { uploadSlots } from "./uploadSlots";

export type ComposerMessage = {
  message: string;
  file_urls: string[];
  agent_id?: string;
  schedule?: Schedule;
  is_private?: true;
  now?: true;
};

export type EditingSchedule = { jobId: string; title: string; prompt: string; schedule: Schedule };

export type FolderUploadAnswer = { url: string; name: string; size: number; count: number };
export type FolderUploadCall = (
  listing: FolderListing,
  options: { signal: AbortSignal; isPrivate: boolean; onProgress: (progress: { fraction?: number; stage: FolderStage }) => void },
) => Promise<FolderUploadAnswer>;

type SharedProps = {
  sceneId?: string | null;
  orgId?: string | null;
  jobAgentId?: string | null;
  disabled?: boolean;
  onSend: (message: ComposerMessage) => void | Promise<void>;
  selection?: Anchor[];
  assetById?: ReadonlyMap<string, { name?: string | null }>;
  onClearSelection?: () => void;
  editingSchedule?: EditingSchedule | null;
  onSaveSchedule?: (jobId: string, text: string, schedule: Schedule) => void | Promise<void>;
  onCancelEditSchedule?: () => void;
  onDeleteSchedule?: (jobId: string) => void;
  preserveDraftOnKeyChange?: boolean;
  focusKey?: string | null;
  placeholder?: string;
  isStreaming?: boolean;
  onStop?: () => void;
  duplex?: boolean;
  onSendNow?: () => void;
  enableSchedule?: boolean;
  enablePrivate?: boolean;
};

export type ComposerProps = SharedProps & {
  draftKey?: string | null;
  mentionCandidates?: MentionCandidate[];
  onUploadFile?: (file: File, onProgress: (fraction: number) => void) => Promise<string>;
  onUploadFolder?: FolderUploadCall;
  fetchAgents?: (sceneId: string) => Promise<unknown>;
  transcribe?: (audio: Blob) => Promise<string>;
  onSchedulePreview?: (schedule: Schedule) => Promise<SchedulePreview>;
};

export type SceneComposerProps = SharedProps & { draftScope?: string | null };

const MAX_BOX_HEIGHT = 220;
const rowId = () => `${Date.now()}-${Math.random().toString(36).slice(2)}`;

/** The composer bound to the signed-in service: people to mention, agents, uploads, voice and schedules. */
export function SceneComposer({ draftScope, ...props }: SceneComposerProps) {
  const { sceneId, orgId } = props;
  const mentionCandidates = useMentionRoster(sceneId);
  const services = useMemo(
    () => ({
      onUploadFile: async (file: File, onProgress: (fraction: number) => void) => (await uploadsApi.upload(file, onProgress)).url,
      onUploadFolder: sceneId
        ? ((listing, options) => uploadsApi.uploadFolder(listing, sceneId, options)) satisfies FolderUploadCall
        : undefined,
      fetchAgents: (id: string) => agentsApi.list(id),
      // The service's own words for a failure, not the raw answer.
      transcribe: (audio: Blob) => transcribeApi.audio(audio, orgId).catch((failure: unknown) => Promise.reject(new Error(errorText(failure)))),
      onSchedulePreview: (schedule: Schedule) => scheduleApi.preview(schedule),
    }),
    [sceneId, orgId],
  );
  return <Composer {...props} {...services} draftKey={draftKeyFor(draftScope)} mentionCandidates={mentionCandidates} />;
}

export function Composer(props: ComposerProps) {
  const {
    sceneId,
    jobAgentId,
    disabled,
    onSend,
    selection,
    assetById,
    onClearSelection,
    editingSchedule,
    onSaveSchedule,
    onCancelEditSchedule,
    onDeleteSchedule,
    draftKey,
    preserveDraftOnKeyChange,
    focusKey,
    placeholder,
    isStreaming,
    onStop,
    duplex,
    onSendNow,
    enablePrivate,
    mentionCandidates,
    onUploadFile,
    onUploadFolder,
    fetchAgents,
    transcribe,
    onSchedulePreview,
  } = props;
  const enableSchedule = props.enableSchedule ?? !!onSchedulePreview;
  const box = useRef<HTMLTextAreaElement>(null);

  // --- text, rows and schedule, mirrored in refs so a failed send can merge with what came meanwhile ---
  const [text, setTextState] = useState(() => readStored(draftStorageKey(draftKey)) ?? "");
  const [rows, setRowsState] = useState<StagedAttachment[]>([]);
  const [schedule, setScheduleState] = useState<Schedule | null>(null);
  const textRef = useRef(text);
  const rowsRef = useRef(rows);
  const scheduleRef = useRef(schedule);
  const editingRef = useRef(editingSchedule);
  editingRef.current = editingSchedule;
  const keyRef = useRef(draftKey);

  const setText = useCallback((next: string, store = true) => {
    textRef.current = next;
    setTextState(next);
    if (store && !editingRef.current) writeStored(draftStorageKey(keyRef.current), next);
  }, []);
  const setRows = useCallback((update: (rows: StagedAttachment[]) => StagedAttachment[]) => {
    rowsRef.current = update(rowsRef.current);
    setRowsState(rowsRef.current);
  }, []);
  const setSchedule = useCallback((next: Schedule | null) => {
    scheduleRef.current = next;
    setScheduleState(next);
  }, []);
  const [sending, setSending] = useState(false);
  const sendingRef = useRef(false);

  // --- draft key changes ---
  const pickedSinceKey = useRef(false);
  useEffect(() => {
    const before = keyRef.current;
    if (before === draftKey) return;
    keyRef.current = draftKey;
    pickedSinceKey.current = false;
    if (editingRef.current) return;
    if (preserveDraftOnKeyChange && textRef.current) {
      writeStored(draftStorageKey(draftKey), textRef.current);
      writeStored(draftStorageKey(before), null);
      return;
    }
    setText(readStored(draftStorageKey(draftKey)) ?? "", false);
    setSchedule(null);
    setRows(() => []);
  }, [draftKey, preserveDraftOnKeyChange, setText, setSchedule, setRows]);

  // --- editing a schedule: what was there waits aside until the editing ends ---
  const aside = useRef<{ text: string; schedule: Schedule | null } | null>(null);
  const editingId = editingSchedule?.jobId ?? null;
  useEffect(() => {
    const editing = editingRef.current;
    if (editing) {
      aside.current ??= { text: textRef.current, schedule: scheduleRef.current };
      textRef.current = editing.prompt;
      setTextState(editing.prompt);
      setSchedule(editing.schedule);
    } else if (aside.current) {
      const kept = aside.current;
      aside.current = null;
      textRef.current = kept.text;
      setTextState(kept.text);
      setSchedule(kept.schedule);
    }
  }, [editingId, setSchedule]);

  // --- box height and focus ---
  const fit = useCallback(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = "auto";
    element.style.height = `${Math.min(element.scrollHeight, MAX_BOX_HEIGHT)}px`;
    element.style.overflowY = element.scrollHeight > MAX_BOX_HEIGHT ? "auto" : "hidden";
  }, []);
  useLayoutEffect(fit, [text, fit]);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => fit());
    observer.observe(element);
    return () => observer.disconnect();
  }, [fit]);
  const focusSoon = useCallback(() => requestAnimationFrame(() => box.current?.focus()), []);
  useEffect(() => {
    if (focusKey) focusSoon();
  }, [focusKey, focusSoon]);

  // --- mentions ---
  const candidates = useMemo(() => withAgentCandidate(mentionCandidates), [mentionCandidates]);
  const [mention, setMention] = useState<MentionQuery | null>(null);
  const [highlight, setHighlight] = useState(0);
  const ranked = useMemo(() => (mention ? rankMentionCandidates(candidates, mention.query) : []), [mention, candidates]);
  const menuShown = !!mention && ranked.length > 0;
  const readMention = () => {
    const element = box.current;
    if (!element) return;
    const next = findMentionQuery(element.value, element.selectionStart ?? element.value.length);
    setMention((before) => {
      if (before?.start !== next?.start || before?.query !== next?.query) setHighlight(0);
      return next;
    });
  };
  const choose = (candidate: MentionCandidate | undefined) => {
    if (!mention || !candidate) return;
    const next = insertMention(textRef.current, mention, candidate.username);
    setText(next.text);
    setMention(null);
    requestAnimationFrame(() => {
      const element = box.current;
      if (!element) return;
      element.focus();
      element.setSelectionRange(next.caret, next.caret);
    });
  };
  useEscapeLayer(menuShown, () => setMention(null));

  // --- agents ---
  const [agents, setAgents] = useState<AgentList>(EMPTY_AGENTS);
  const [agentsLoaded, setAgentsLoaded] = useState(false);
  const [agentId, setAgentId] = useState<string | null>(null);
  const [agentMenu, setAgentMenu] = useState(false);
  const pickedHere = useRef(false);
  const agentAsk = useRef(0);
  useEffect(() => {
    const mine = ++agentAsk.current;
    if (!fetchAgents) return;
    setAgentsLoaded(false);
    const settle = (list: AgentList) => {
      if (mine !== agentAsk.current) return;
      setAgents(list);
      setAgentsLoaded(true);
      setAgentId(
        chooseAgent(list, { jobAgentId, pickedSinceKey: pickedSinceKey.current, pickedHere: pickedHere.current, storedId: readStored(AGENT_KEY) }),
      );
    };
    if (!sceneId) settle(EMPTY_AGENTS);
    else fetchAgents(sceneId).then((answer) => settle(readAgentList(answer)), () => settle(EMPTY_AGENTS));
    // The job's agent is applied by the effect below; a new fetch is for a new scene only.
  }, [sceneId, fetchAgents]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (pickedSinceKey.current) return;
    const match = agentMatching(agents.agents, jobAgentId);
    if (match) setAgentId(match.id);
  }, [jobAgentId, agents, draftKey]);
  const chosenAgent = agents.agents.find((a) => a.id === agentId);
  const pickAgent = (id: string) => {
    pickedSinceKey.current = true;
    pickedHere.current = true;
    writeStored(AGENT_KEY, id);
    setAgentId(id);
    setAgentMenu(false);
  };
  const agentPopover = usePopoverEdge<HTMLDivElement>(agentMenu && agents.agents.length > 0);

  // --- private switch ---
  const privateKey = sceneId ? PRIVATE_PREFIX + sceneId : null;
  const [isPrivate, setIsPrivate] = useState(() => readStored(privateKey) === "1");
  useEffect(() => setIsPrivate(readStored(privateKey) === "1"), [privateKey]);
  const privateOn = !!enablePrivate && isPrivate;
  const privateRef = useRef(privateOn);
  privateRef.current = privateOn;

  // --- attachments ---
  const updateRow = useCallback(
    (id: string, change: Partial<StagedAttachment>) => setRows((list) => list.map((row) => (row.id === id ? { ...row, ...change } : row))),
    [setRows],
  );
  const uploadRow = useCallback(
    (row: StagedAttachment) => {
      if (row.file && onUploadFile) {
        const file = row.file;
        updateRow(row.id, { uploading: true, progress: undefined, error: undefined, url: undefined });
        uploadSlots
          .run(() => onUploadFile(file, (progress) => updateRow(row.id, { progress })))
          .then(
            (url) => updateRow(row.id, { url, uploading: false, progress: 1 }),
            (failure: unknown) => updateRow(row.id, { uploading: false, error: errorText(failure) }),
          );
        return;
      }
      const folder = row.folder;
      if (!folder) return;
      const controller = new AbortController();
      const source = folder.source;
      updateRow(row.id, {
        uploading: true,
        progress: undefined,
        error: undefined,
        url: undefined,
        size: 0,
        folder: { source, stage: "reading", abort: () => controller.abort() },
      });
      const fail = (failure: unknown) => {
        if (!controller.signal.aborted) updateRow(row.id, { uploading: false, error: errorText(failure) });
      };
      if (!onUploadFolder) {
        fail(new Error("Folders can't be attached here"));
        return;
      }
      source
        .read()
        .then((listing) => {
          if (controller.signal.aborted) return;
          const count = listing.files.length;
          updateRow(row.id, { size: listing.size, folder: { source, stage: "reading", count, abort: () => controller.abort() } });
          return uploadSlots
            .run(() =>
              onUploadFolder(listing, {
                signal: controller.signal,
                isPrivate: privateRef.current,
                onProgress: ({ fraction, stage }) =>
                  updateRow(row.id, { progress: fraction, folder: { source, stage, count, abort: () => controller.abort() } }),
              }),
            )
            .then((answer) =>
              updateRow(row.id, {
                uploading: false,
                url: answer.url,
                name: answer.name,
                size: answer.size,
                folder: { source, stage: "unpacking", count: answer.count },
              }),
            );
        })
        .catch(fail);
    },
    [onUploadFile, onUploadFolder, updateRow],
  );
  const addFiles = useCallback(
    (files: File[], folders: FolderSource[] = []) => {
      const added: StagedAttachment[] = [
        ...files.map((file) => ({ id: rowId(), name: file.name, size: file.size, uploading: true, file })),
        ...folders.map((source) => ({ id: rowId(), name: source.name, size: 0, uploading: true, folder: { source, stage: "reading" as const } })),
      ];
      setRows((list) => [...list, ...added]);
      added.forEach(uploadRow);
    },
    [setRows, uploadRow],
  );
  const removeRow = (row: StagedAttachment) => {
    row.folder?.abort?.();
    setRows((list) => list.filter((r) => r.id !== row.id));
  };
  const [dropDepth, setDropDepth] = useState(0);
  const dropProps = onUploadFile
    ? {
        onDragEnter: (event: DragEvent) => {
          if (!carriesFiles(event.dataTransfer)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = "copy";
          setDropDepth((n) => n + 1);
        },
        onDragOver: (event: DragEvent) => {
          if (!carriesFiles(event.dataTransfer)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = "copy";
        },
        onDragLeave: (event: DragEvent) => {
          if (carriesFiles(event.dataTransfer)) setDropDepth((n) => Math.max(0, n - 1));
        },
        onDrop: (event: DragEvent) => {
          setDropDepth(0);
          if (!carriesFiles(event.dataTransfer)) return;
          event.preventDefault();
          event.stopPropagation();
          const { files, folders } = folderFromDrop(event.dataTransfer);
          addFiles(files, folders);
        },
      }
    : {};
  const onPaste = (event: ClipboardEvent) => {
    if (!onUploadFile) return;
    const { files, folders } = folderFromDrop(event.clipboardData);
    if (files.length === 0 && folders.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    addFiles(files, folders);
  };

  // --- sending ---
  const message = (sent: string, now: boolean): ComposerMessage => ({
    message: sent.trim(),
    file_urls: rowsRef.current.flatMap((row) => (row.url && !row.error ? [row.url] : [])),
    ...((agentsLoaded || pickedHere.current) && agentId ? { agent_id: agentId } : {}),
    ...(scheduleRef.current ? { schedule: scheduleRef.current } : {}),
    ...(privateRef.current ? { is_private: true as const } : {}),
    ...(now ? { now: true as const } : {}),
  });
  const send = async (value = textRef.current, now = false) => {
    if (sendRefusal({ text: value, sending: sendingRef.current, disabled, isStreaming, duplex, rows: rowsRef.current })) return;
    sendingRef.current = true;
    setSending(true);
    const editing = editingRef.current;
    if (editing && onSaveSchedule) {
      try {
        await onSaveSchedule(editing.jobId, value.trim(), scheduleRef.current ?? editing.schedule);
      } finally {
        sendingRef.current = false;
        setSending(false);
      }
      return;
    }
    const outgoing = message(value, now);
    const kept = { text: value, rows: rowsRef.current, schedule: scheduleRef.current };
    writeStored(draftStorageKey(keyRef.current), null);
    setText("", false);
    setRows(() => []);
    setSchedule(null);
    sendingRef.current = false;
    setSending(false);
    try {
      await onSend(outgoing);
    } catch (failure) {
      const back = restoreAfterFailure(kept, { text: textRef.current, rows: rowsRef.current, schedule: scheduleRef.current });
      setText(back.text);
      setRows(() => back.rows);
      setSchedule(back.schedule);
      throw failure;
    }
  };
  // A failed send is dropped here: the message is already back in the box and the owner's onSend reported it.
  const trySend = (value?: string, now = false) => void send(value, now).catch(() => undefined);

  // --- recorders ---
  const sendAfterTranscript = useRef(false);
  const voice = useVoiceRecorder({
    transcribe,
    onTranscript: (transcript) => {
      const next = appendTranscript(textRef.current, transcript);
      setText(next);
      focusSoon();
      if (sendAfterTranscript.current) {
        sendAfterTranscript.current = false;
        trySend(next);
      }
    },
  });
  const recording = voice.state === "recording";
  const transcribing = voice.state === "transcribing";
  useEscapeLayer(recording, voice.cancel);
  const screen = useScreenRecorder({ onRecording: (file) => addFiles([file]) });
  const transcribeAndSend = async () => {
    sendAfterTranscript.current = true;
    await voice.stop();
    sendAfterTranscript.current = false;
  };

  // --- keys ---
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // Enter that confirms an input method's composition belongs to the input method.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (menuShown) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const step = event.key === "ArrowDown" ? 1 : -1;
        setHighlight((at) => (at + step + ranked.length) % ranked.length);
        return;
      }
      if (event.key === "Enter" || event.key === "Tab") {
        event.preventDefault();
        choose(ranked[highlight] ?? ranked[0]);
        return;
      }
      if (event.key === "Escape") return;
    }
    if (event.key !== "Enter") return;
    if (event.metaKey || event.ctrlKey) {
      event.preventDefault();
      if (textRef.current.trim()) trySend(textRef.current, true);
      else onSendNow?.();
      return;
    }
    if (event.shiftKey) return;
    event.preventDefault();
    trySend();
  };

  // --- the bottom row's rules ---
  const hasText = !!text.trim();
  const refusal = sendRefusal({ text, sending, disabled, isStreaming, duplex, rows });
  const showStop = !!isStreaming && !!onStop && (!duplex || !hasText) && !recording;
  const showSend = !showStop && (hasText || recording) && !transcribing;
  const sendKey = chordLabel("mod+enter");
  const sendTitle = recording ? "Transcribe & send" : isStreaming && duplex ? `Send without interrupting (${sendKey})` : `Send (${sendKey})`;
  const boxPlaceholder = transcribing
    ? "Transcribing…"
    : recording
      ? "Listening…"
      : disabled
        ? "Pick a scene to start a job…"
        : placeholder || "New job…";
  const [picker, setPicker] = useState(false);
  const pickerInputs = useRef<Record<string, HTMLInputElement | null>>({});
  const pick = (kind: string) => pickerInputs.current[kind]?.click();
  const onPicked = (kind: string, list: FileList | null) => {
    const input = pickerInputs.current[kind];
    if (kind === "folder") {
      const source = folderFromPicker(list);
      if (source) addFiles([], [source]);
    } else addFiles(Array.from(list ?? []));
    if (input) input.value = "";
  };
  const menuRows = useMemo(() => agentMenuRows(agents), [agents]);

  return (
    <div
      className={`composer${privateOn ? " is-private" : ""}${dropDepth > 0 ? " is-drop-target" : ""}`}
      data-private={privateOn ? "true" : undefined}
      {...dropProps}
      onPaste={onPaste}
    >
      {selection && selection.length > 0 ? (
        <div className="composer-selection">
          <span className="composer-selection-count">{selection.length} selected</span>
          {selection.map((anchor, index) => (
            <span key={`${anchor.asset_id}:${anchor.anchor ?? ""}`} className="composer-selection-chip">
              <span className="composer-selection-mark">{anchor.name || defaultAnchorName(index)}</span>
              {(assetById?.get(anchor.asset_id)?.name || anchor.asset_id) + (anchor.title ? ` › ${anchor.title}` : "")}
            </span>
          ))}
          {onClearSelection ? (
            <button type="button" className="composer-selection-clear" title="Clear selection" onClick={onClearSelection}>
              Clear
            </button>
          ) : null}
        </div>
      ) : null}
      {rows.length > 0 ? (
        <ul className="composer-attachments" aria-label="Attachments">
          {rows.map((row) => {
            const progress = progressText(row);
            return (
              <li key={row.id} className={`composer-attachment${row.error ? " failed" : ""}${row.uploading ? " uploading" : ""}`}>
                <span className="composer-attachment-mark" aria-hidden="true">
                  <ControlGlyph name={row.folder ? "folder" : "paperclip"} size={13} />
                </span>
                <span className="composer-attachment-name">{row.name}</span>
                {row.folder?.count !== undefined ? <span className="composer-attachment-count">{fileCountText(row.folder.count)}</span> : null}
                {row.folder && row.size === 0 ? null : <span className="composer-attachment-size">{formatAttachmentSize(row.size)}</span>}
                {progress ? <span className="composer-attachment-progress">{progress}</span> : null}
                {row.error ? (
                  <>
                    <span className="composer-attachment-error" title={row.folder ? undefined : row.error}>
                      {row.folder ? row.error : "Upload failed"}
                    </span>
                    <button type="button" className="composer-attachment-retry" onClick={() => uploadRow(row)}>
                      Retry
                    </button>
                  </>
                ) : null}
                <button type="button" className="composer-attachment-remove" aria-label="Remove attachment" title="Remove attachment" onClick={() => removeRow(row)}>
                  <ControlGlyph name="close" size={12} />
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
      {editingSchedule ? (
        <div className="composer-editing">
          <span>Editing: {editingSchedule.title}</span>
          <button type="button" title="Delete schedule" aria-label="Delete schedule" onClick={() => onDeleteSchedule?.(editingSchedule.jobId)}>
            <ControlGlyph name="trash" />
          </button>
          <button type="button" title="Cancel editing" aria-label="Cancel editing" onClick={onCancelEditSchedule}>
            <ControlGlyph name="close" />
          </button>
        </div>
      ) : null}
      <div className="composer-box">
        {menuShown ? (
          <ul className="composer-mentions" role="listbox" aria-label="Tag someone">
            {ranked.map((candidate, index) => (
              <li
                key={`${candidate.kind}:${candidate.username}`}
                role="option"
                aria-selected={index === highlight}
                className={index === highlight ? "composer-mention active" : "composer-mention"}
                onMouseDown={(event) => {
                  event.preventDefault();
                  choose(candidate);
                }}
              >
                {candidate.avatarUrl ? (
                  <img className="composer-mention-avatar" src={candidate.avatarUrl} alt="" />
                ) : (
                  <span className="composer-mention-avatar">{(candidate.name || candidate.username).charAt(0).toUpperCase()}</span>
                )}
                <span className="composer-mention-name">{candidate.name || candidate.username}</span>
                <span className="composer-mention-detail">{candidate.kind === "agent" ? "asks the agent" : `@${candidate.username}`}</span>
              </li>
            ))}
          </ul>
        ) : null}
        <textarea
          ref={box}
          rows={1}
          aria-label="Message"
          value={text}
          placeholder={boxPlaceholder}
          disabled={disabled || transcribing}
          onChange={(event) => {
            setText(event.target.value);
            readMention();
          }}
          onSelect={readMention}
          onBlur={() => setMention(null)}
          onKeyDown={onKeyDown}
        />
      </div>
      {voice.error ? (
        <p className="composer-error" role="alert">
          {voice.error}
        </p>
      ) : null}
      {screen.error ? (
        <p className="composer-error" role="alert">
          {screen.error}
        </p>
      ) : null}
      <div className="composer-actions">
        {onUploadFile ? (
          <>
            {(
              [
                ["camera", "Camera", { accept: "image/*", capture: "environment" }],
                ["photo", "Photo", { accept: "image/*", multiple: true }],
                ["file", "File", { multiple: true }],
                ...(onUploadFolder ? [["folder", "Folder", { webkitdirectory: "", multiple: true }] as const] : []),
              ] as const
            ).map(([kind, label, attributes]) => (
              <span key={kind} className="composer-picker">
                <button type="button" className={`composer-attach composer-attach-${kind}`} onClick={() => pick(kind)}>
                  {label}
                </button>
                <input
                  ref={(element) => {
                    pickerInputs.current[kind] = element;
                  }}
                  type="file"
                  hidden
                  aria-label={label}
                  {...attributes}
                  onChange={(event) => onPicked(kind, event.target.files)}
                />
              </span>
            ))}
          </>
        ) : null}
        {fetchAgents ? (
          <span className="composer-agent" onMouseLeave={() => setAgentMenu(false)}>
            <button type="button" className="composer-agent-button" aria-label="Agent" aria-expanded={agentMenu} disabled={!agentsLoaded} onClick={() => setAgentMenu((open) => !open)}>
              <AgentChip agent={chosenAgent} />
              <span>{agentLabel(chosenAgent, agents.recommended)}</span>
            </button>
            {agentMenu && agents.agents.length > 0 ? (
              <div ref={agentPopover.ref} style={agentPopover.style} className="composer-agent-menu" role="menu" aria-label="Agents">
                {menuRows.map((row) =>
                  row.kind === "heading" ? (
                    <div key={`heading:${row.text}`} className="composer-agent-heading">
                      {row.text}
                    </div>
                  ) : (
                    <button
                      key={row.key}
                      type="button"
                      role="menuitemradio"
                      aria-checked={row.agent.id === agentId}
                      className="composer-agent-row"
                      onClick={() => pickAgent(row.agent.id)}
                    >
                      <AgentChip agent={row.agent} size={22} />
                      <span className="composer-agent-name">{row.label}</span>
                      {row.description ? <span className="composer-agent-description">{row.description}</span> : null}
                      {row.engine ? <span className="composer-agent-engine">{row.engine}</span> : null}
                      {row.agent.cost_tier ? <span className="composer-agent-cost">{row.agent.cost_tier}</span> : null}
                    </button>
                  ),
                )}
              </div>
            ) : null}
          </span>
        ) : null}
        {enableSchedule ? (
          <span className="composer-schedule">
            <button
              type="button"
              className={schedule ? "composer-schedule-chip filled" : "composer-schedule-chip"}
              title="Schedule this job"
              aria-label="Schedule this job"
              onClick={() => setPicker((open) => !open)}
            >
              <ControlGlyph name="timer" />
              {schedule ? <span>{scheduleShortLabel(schedule)}</span> : null}
            </button>
            {picker ? <SchedulePicker value={schedule} onChange={setSchedule} onClose={() => setPicker(false)} onPreview={onSchedulePreview} /> : null}
          </span>
        ) : null}
        {enablePrivate ? (
          <button
            type="button"
            className={privateOn ? "composer-private on" : "composer-private"}
            aria-pressed={privateOn}
            title={privateOn ? "Private run: only you see this job until you move it to Shared" : "Run privately (only you)"}
            onClick={() => {
              const next = !isPrivate;
              setIsPrivate(next);
              writeStored(privateKey, next ? "1" : "0");
            }}
          >
            {privateOn ? "Private" : <ControlGlyph name="lock" />}
          </button>
        ) : null}
        {onUploadFile && screen.supported ? (
          <button
            type="button"
            className="composer-screen"
            disabled={screen.state === "saving"}
            title={screen.state === "recording" ? "Stop recording" : screen.state === "saving" ? "Saving…" : "Record screen + voice"}
            aria-label={screen.state === "recording" ? "Stop recording" : screen.state === "saving" ? "Saving…" : "Record screen + voice"}
            onClick={() => void (screen.state === "recording" ? screen.stop() : screen.start())}
          >
            {screen.state === "saving" ? <span className="spinner" aria-hidden="true" /> : null}
            {screen.state === "recording" ? clockText(screen.duration) : screen.state === "saving" ? "Saving…" : <ControlGlyph name="record" />}
          </button>
        ) : null}
        {transcribe ? (
          <button
            type="button"
            className={`composer-voice${recording ? " recording" : ""}`}
            disabled={transcribing}
            title={transcribing ? "Transcribing…" : recording ? "Tap to transcribe (Esc to cancel)" : "Voice input"}
            aria-label={transcribing ? "Transcribing…" : recording ? "Tap to transcribe (Esc to cancel)" : "Voice input"}
            onClick={() => void (recording ? voice.stop() : voice.start())}
          >
            {transcribing ? <span className="spinner" aria-hidden="true" /> : recording ? clockText(voice.duration) : <ControlGlyph name="mic" />}
          </button>
        ) : null}
        {showStop ? (
          <button type="button" className="composer-stop" title="Stop" aria-label="Stop" onClick={onStop}>
            <ControlGlyph name="stop" />
          </button>
        ) : null}
        {showSend ? (
          <button
            type="button"
            className="composer-send"
            title={sendTitle}
            aria-label={recording ? "Transcribe & send" : "Send"}
            disabled={!recording && refusal !== null}
            onClick={() => (recording ? void transcribeAndSend() : trySend())}
          >
            <ControlGlyph name="arrowUp" />
          </button>
        ) : null}
      </div>
    </div>
  );
}
