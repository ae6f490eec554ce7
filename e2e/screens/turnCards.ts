// A turn that touches 60 cells ("many-cells"): frames while the row of cards works until the turn
// rests as a pile, then while the pile opens into the grid.
import { figureLines, installScreen, post, record, settle, sleep, typeInto, until } from "./screen.ts";

const chat = () => document.querySelector<HTMLTextAreaElement>(".tovrel-chat-input");
const clickOn = (selector: string) => document.querySelector<HTMLElement>(selector)!.click();

installScreen({
  address: "index.html?v2chat=scn_launch",
  prepare: async (service) => void (await post(service, "/__test/agent", { script: "many-cells" })),
  async run() {
    await until("the message box", () => chat() !== null);
    await settle();
    typeInto(chat()!, "go on");
    await sleep(50);
    let recording = record();
    clickOn(".tovrel-chat-send");
    await until("the turn resting as a pile", () => document.querySelector(".tovrel-chat-cards.is-pile") !== null, 90_000);
    const row = recording.stop();
    recording = record();
    clickOn(".tovrel-chat-cards.is-pile");
    await until("the pile opening", () => document.querySelector(".tovrel-chat-cards.is-fanned") !== null, 10_000);
    await sleep(1_000);
    return [...figureLines("turn cards row", row), ...figureLines("turn cards fanned", recording.stop())];
  },
});
