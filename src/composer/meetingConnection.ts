// One joined call: the microphone streamed to the meeting's socket, the agent's voice played back,
// and reconnection after drops.
import { meetingSocketAddress } from "../lib/meetingAddress";
import { openMeetingAudio, openMicrophone, type MeetingAudio, type PlayingPiece } from "./meetingAudio";

export type MeetingStatus = "connecting" | "joined" | "left" | "error";

export interface MeetingState {
  status: MeetingStatus;
  muted: boolean;
  agentSpeaking: boolean;
  error?: string;
}

// What the connection needs of a WebSocket.
export interface MeetingSocket {
  binaryType: BinaryType;
  readonly readyState: number;
  send(data: ArrayBuffer): void;
  close(code?: number, reason?: string): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
}

export interface MeetingDevices {
  openMicrophone(): Promise<MediaStream>;
  openAudio(stream: MediaStream, onBlock: (block: ArrayBuffer) => void): Promise<MeetingAudio>;
  openSocket(address: string): MeetingSocket;
  address(cellId: string): string;
}

export const browserDevices: MeetingDevices = {
  openMicrophone,
  openAudio: openMeetingAudio,
  openSocket: (address) => new WebSocket(address),
  address: (cellId) => meetingSocketAddress(cellId),
};

export const RECONNECT_DELAYS = [500, 1_000, 2_000, 4_000, 8_000, 15_000, 15_000, 15_000];

// Closes that say this device is not wanted or cannot be understood: trying again would only be
// refused again.
const FINAL_CLOSE_CODES = new Set([1002, 1003, 1007, 1008, 1009, 1010, 1015]);

const SOCKET_OPEN = 1;
const DEFAULT_RATE = 24_000;
// The sample rates an audio buffer can be made at.
const MIN_RATE = 3_000;
const MAX_RATE = 768_000;
const LEAD_SECONDS = 0.05;
// Sound the agent sends faster than it plays would otherwise pile up without end.
const MAX_QUEUED_SECONDS = 120;

export const MEETING_TEXTS = {
  refused: "Microphone access was refused. Allow it for this site to join.",
  deviceRefused: "The meeting refused this device.",
  ended: "The meeting ended.",
  dropped: "The connection to the meeting dropped.",
  cannotConnect: "Could not connect to the meeting.",
};

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

function isRefusal(error: unknown): boolean {
  return error instanceof Error && (error.name === "NotAllowedError" || error.name === "PermissionDeniedError");
}

function speakRate(rate: unknown): number {
  return typeof rate === "number" && rate >= MIN_RATE && rate <= MAX_RATE ? rate : DEFAULT_RATE;
}

export class MeetingConnection {
  private state: MeetingState = { status: "connecting", muted: false, agentSpeaking: false };
  private socket: MeetingSocket | null = null;
  private audio: MeetingAudio | null = null;
  private microphone: MediaStream | null = null;
  private readonly playing = new Set<PlayingPiece>();
  private playAt = 0;
  private rate = DEFAULT_RATE;
  private tries = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  // Bumped by every join and leave: devices that arrive for an older one are released at once.
  private run = 0;

  constructor(
    readonly cellId: string,
    private readonly onState: (state: MeetingState) => void,
    private readonly devices: MeetingDevices = browserDevices,
  ) {}

  async join(): Promise<void> {
    this.release();
    const run = ++this.run;
    this.tries = 0;
    this.update({ status: "connecting", error: undefined });
    try {
      const microphone = await this.devices.openMicrophone();
      if (run !== this.run) return stopTracks(microphone);
      this.microphone = microphone;
      const audio = await this.devices.openAudio(microphone, (block) => this.sendBlock(block));
      if (run !== this.run) return audio.close();
      this.audio = audio;
      if (this.state.muted) audio.setMuted(true);
      this.openSocket();
    } catch (error) {
      if (run !== this.run) return;
      this.fail(isRefusal(error) ? MEETING_TEXTS.refused : error instanceof Error ? error.message : String(error));
    }
  }

  setMuted(muted: boolean): void {
    this.audio?.setMuted(muted);
    this.update({ muted });
  }

  leave(): void {
    this.release();
    this.update({ status: "left", agentSpeaking: false });
  }

  private fail(text: string): void {
    this.release();
    this.update({ status: "error", agentSpeaking: false, error: text });
  }

  private release(): void {
    this.run++;
    clearTimeout(this.timer);
    this.timer = undefined;
    this.stopPlayback(false);
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onmessage = null;
      try {
        socket.close(1000, "left");
      } catch {
        // Closing a socket that never opened may throw; it is gone either way.
      }
    }
    if (this.microphone) stopTracks(this.microphone);
    this.microphone = null;
    this.audio?.close();
    this.audio = null;
  }

  private update(change: Partial<MeetingState>): void {
    this.state = { ...this.state, ...change };
    this.onState({ ...this.state });
  }

  private openSocket(): void {
    let socket: MeetingSocket;
    try {
      socket = this.devices.openSocket(this.devices.address(this.cellId));
    } catch {
      // The platform's own text quotes the address, and with it the token.
      this.fail(MEETING_TEXTS.cannotConnect);
      return;
    }
    socket.binaryType = "arraybuffer";
    this.socket = socket;
    socket.onmessage = (event) => {
      if (this.socket === socket) this.receive(event.data);
    };
    socket.onclose = (event) => this.closed(socket, event.code, event.reason);
  }

  private sendBlock(block: ArrayBuffer): void {
    if (this.socket?.readyState === SOCKET_OPEN) this.socket.send(block);
  }

  private receive(data: unknown): void {
    if (typeof data === "string") return this.receiveText(data);
    if (data instanceof ArrayBuffer) this.playPiece(new Uint8Array(data));
    else if (ArrayBuffer.isView(data)) this.playPiece(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
  }

  private receiveText(text: string): void {
    let frame: unknown;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (typeof frame !== "object" || frame === null) return;
    const { t, rate, message } = frame as { t?: unknown; rate?: unknown; message?: unknown };
    if (t === "ok") {
      this.tries = 0;
      this.update({ status: "joined" });
    } else if (t === "speak") {
      this.rate = speakRate(rate);
    } else if (t === "interrupt" || t === "call_end") {
      this.stopPlayback(true);
    } else if (t === "error") {
      this.fail(typeof message === "string" && message ? message : MEETING_TEXTS.deviceRefused);
    }
  }

  private playPiece(bytes: Uint8Array): void {
    const audio = this.audio;
    // An odd byte count leaves half a sample at the end; it is dropped.
    const count = bytes.byteLength >> 1;
    if (!audio || count === 0) return;
    const now = audio.currentTime;
    const at = Math.max(this.playAt, now + LEAD_SECONDS);
    if (at - now > MAX_QUEUED_SECONDS) return;
    const view = new DataView(bytes.buffer, bytes.byteOffset, count * 2);
    const samples = new Float32Array(count);
    for (let i = 0; i < count; i++) samples[i] = view.getInt16(i * 2, true) / 32_768;
    const piece = audio.play(samples, this.rate, at, () => {
      if (this.playing.delete(piece) && this.playing.size === 0) this.update({ agentSpeaking: false });
    });
    this.playing.add(piece);
    this.playAt = at + count / this.rate;
    if (!this.state.agentSpeaking) this.update({ agentSpeaking: true });
  }

  private stopPlayback(announce: boolean): void {
    const pieces = [...this.playing];
    this.playing.clear();
    for (const piece of pieces) piece.stop();
    this.playAt = 0;
    if (announce && this.state.agentSpeaking) this.update({ agentSpeaking: false });
  }

  private closed(socket: MeetingSocket, code: number, reason: string): void {
    if (socket !== this.socket || this.state.status === "left" || this.state.status === "error") return;
    if (code === 1000) return this.fail(MEETING_TEXTS.ended);
    if (FINAL_CLOSE_CODES.has(code)) return this.fail(reason || MEETING_TEXTS.deviceRefused);
    this.stopPlayback(true);
    if (this.tries >= RECONNECT_DELAYS.length) return this.fail(MEETING_TEXTS.dropped);
    const delay = RECONNECT_DELAYS[this.tries++];
    this.update({ status: "connecting" });
    this.timer = setTimeout(() => {
      this.timer = undefined;
      if (this.state.status === "connecting") this.openSocket();
    }, delay);
  }
}
