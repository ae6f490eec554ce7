// The composer's voice input when the browser refuses the microphone.
import { expect, test } from "./fixtures.ts";
import { fakeDevices, openScene, posts, sceneComposer } from "./capture.ts";
import { devToken, requestLog, resetService } from "./support.ts";

test.use(fakeDevices("--use-fake-ui-for-media-stream=deny"));

test.beforeEach(async ({ request }) => resetService(request));

test("a refused microphone says so and the button can be pressed again", async ({ page, request }) => {
  await openScene(page, await devToken(request));
  const voice = sceneComposer(page).getByRole("button", { name: "Voice input" });
  await voice.click();
  await expect(page.getByRole("alert")).toHaveText("Microphone access was refused");
  await expect(voice).toBeEnabled();
  expect(posts(await requestLog(request), "/api/transcribe")).toHaveLength(0);
});
