// What the conversation view hands down to everything drawn inside a transcript.
import { createContext, type ReactNode } from "react";
import type { Preview } from "./preview";
import type { ToolCall } from "./records";
import type { Answer as AnswerBody } from "./transcript";

export type RenderAssetPreview = (preview: Preview, tool: ToolCall, options: { source: string; tool: ToolCall }) => ReactNode;
export type RenderCellFace = (preview: Preview, id: string, options: { frames?: boolean; version?: string | number }) => ReactNode;
export type CellReference = { id: string; name?: string; preview?: Preview; real?: boolean };

export type ApproveOptions = { result?: unknown; overrideArgs?: Record<string, unknown>; always?: unknown };
export type Approve = (callId: string, options?: ApproveOptions) => void | Promise<unknown>;
export type Reject = (callId: string, reason?: string) => void | Promise<unknown>;
export type Answer = (callId: string, answer: AnswerBody) => void | Promise<unknown>;

export type ChatApi = { baseUrl: string; authToken: string; onRefresh: () => void };
export type CardActionsValue = { answer: Answer; approve: Approve; reject: Reject };
export type PlanControls = {
  cancel?: (callId: string) => void;
  now?: (callId: string, nodeId?: string) => void;
  move?: (callId: string, at: string, nodeId?: string) => void;
};

export const ChatApiContext = createContext<ChatApi | null>(null);
export const CardActionsContext = createContext<CardActionsValue | null>(null);
export const PlanControlsContext = createContext<PlanControls | null>(null);
export const ClientToolsHereContext = createContext<boolean | undefined>(undefined);
export const CredentialFillContext = createContext<((callId: string, values: unknown) => void) | undefined>(undefined);
export const SupersededFailuresContext = createContext<ReadonlySet<string>>(new Set());
export const CellFaceContext = createContext<RenderCellFace | undefined>(undefined);
export const OpenCellContext = createContext<((cell: CellReference) => void) | undefined>(undefined);
export const BelowPlansContext = createContext<ReadonlySet<string>>(new Set());
export const MemberNamesContext = createContext<Readonly<Record<string, string>>>({});
