import { bench, describe } from "vitest";
import { readTurnStream } from "./turnStream";

const CHUNK = 1024;
const encoder = new TextEncoder();

// About 5 MB of text deltas, the way a long answer streams.
const deltaFrame = `event: response.output_text.delta\ndata: ${JSON.stringify({ delta: "Grüße, a sentence of streamed text ✓ ", accumulated_length: 0 })}\n\n`;
const deltas = encoder.encode(deltaFrame.repeat(Math.ceil(5_000_000 / deltaFrame.length)) + "data: [DONE]\n\n");

// One 8 MB frame: a tool result carrying a large file.
const bigFrame = encoder.encode(
  `event: tovrel.tool_completed\ndata: ${JSON.stringify({ id: "c1", name: "host_read_file", output: { content: "x".repeat(8_000_000) } })}\n\ndata: [DONE]\n\n`,
);

function chunked(bytes: Uint8Array): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.subarray(at, at + CHUNK));
      at += CHUNK;
    },
  });
}

async function decodeOnly(bytes: Uint8Array): Promise<void> {
  const reader = chunked(bytes).getReader();
  const decoder = new TextDecoder();
  for (let r = await reader.read(); !r.done; r = await reader.read()) decoder.decode(r.value, { stream: true });
}

const options = { iterations: 5, warmupIterations: 1 };

describe(`turn stream: ${(deltas.length / 1e6).toFixed(1)} MB of deltas in 1 KB chunks`, () => {
  bench("readTurnStream", () => readTurnStream(chunked(deltas), () => undefined).then(() => undefined), options);
  bench("TextDecoder alone", () => decodeOnly(deltas), options);
});

describe(`turn stream: one ${(bigFrame.length / 1e6).toFixed(1)} MB frame in 1 KB chunks`, () => {
  bench("readTurnStream", () => readTurnStream(chunked(bigFrame), () => undefined).then(() => undefined), options);
  bench("TextDecoder alone", () => decodeOnly(bigFrame), options);
});
