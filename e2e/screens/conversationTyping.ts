// Typing into the message box under a conversation of 1,000 messages: 80 characters 30 ms apart,
// each as the input event a keystroke sends; frames while typing, and each keystroke to the frame
// after it.
import { figureLines, installScreen, percentile, post, record, settle, sleep, typeInto, until } from "./screen.ts";

const HISTORY = 1_000;
const KEYS = 80;

const chat = () => document.querySelector<HTMLTextAreaElement>(".tovrel-chat-input");

installScreen({
  address: "index.html?v2chat=scn_launch",
  prepare: async (service) =>
    void (await post(service, "/__test/agent", { turns: [{ jobId: "job_bench", steps: [{ history: { generate: HISTORY } }, { text: "Loaded." }] }] })),
  async run() {
    await until("the message box", () => chat() !== null);
    typeInto(chat()!, "load");
    await sleep(50);
    document.querySelector<HTMLElement>(".tovrel-chat-send")!.click();
    await until(`${HISTORY} messages shown`, () => document.querySelectorAll(".tovrel-chat-msg").length >= HISTORY, 120_000);
    await settle();
    const box = chat()!;
    box.focus();
    const latencies: number[] = [];
    const recording = record();
    for (let key = 1; key <= KEYS; key++) {
      const start = performance.now();
      typeInto(box, "a".repeat(key));
      requestAnimationFrame(() => setTimeout(() => latencies.push(performance.now() - start)));
      await sleep(30);
    }
    await sleep(200);
    const figures = recording.stop();
    typeInto(box, "");
    const label = `conversation ${HISTORY} messages typing`;
    return [
      ...figureLines(label, figures),
      `${label} keystroke to next frame p50: ${percentile(latencies, 50).toFixed(1)} ms`,
      `${label} keystroke to next frame p95: ${percentile(latencies, 95).toFixed(1)} ms`,
    ];
  },
});
