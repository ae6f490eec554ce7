// Capture inside the real window: the application's own page gets the microphone (WebKit's mock
// devices stand in for hardware), its meeting processor turns it into 16 kHz blocks, the scene
// page joins a meeting, the composer's voice input is transcribed (from the mock devices and from
// a real sound server's source) and its screen recording (the mock screen) is uploaded; a page of
// any other origin shown in the same window is refused.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/loopback_server.hpp"
#include "support/must_run.hpp"
#include "support/sound_server.hpp"
#include "support/temp_dir.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// The built capture processor's address inside the embedded client.
std::string worklet_path() {
  for (const auto& entry : fs::directory_iterator(fs::path(TOVREL_DIST_DIR) / "assets")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("down16k.worklet") && name.ends_with(".js")) return "/assets/" + name;
  }
  return "";
}

// Turns WebKit's mock capture devices on and reloads the page, waiting for the new one.
bool use_mock_capture_devices(framework::AppHandle& app) {
  if (!test::eval_js(app, "window.__beforeMockDevices = true; return 1;")) return false;
  test::on_main(app, [&] {
    WebKitWebView* view = app.internals().windows.at("main")->webview;
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    webkit_web_view_reload(view);
  });
  return test::wait_for_js(app, "!window.__beforeMockDevices && document.readyState === 'complete'");
}

const char* kMicrophone = R"(
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    const tracks = stream.getAudioTracks().map((t) => t.readyState);
    stream.getTracks().forEach((t) => t.stop());
    return { tracks };
  } catch (error) {
    return { error: error.name };
  }
)";

const char* kBlocks = R"(
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1 } });
    const context = new AudioContext();
    await context.audioWorklet.addModule(WORKLET);
    const node = new AudioWorkletNode(context, 'down16k', { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1 });
    const sizes = [];
    let loud = 0;
    // The audio clock as each block is counted: the most blocks past any reading, over what its
    // sound allows since the source was connected.
    let excess = -Infinity;
    let connected = 0;
    node.port.onmessage = (event) => {
      sizes.push(event.data.byteLength);
      excess = Math.max(excess, sizes.length - (context.currentTime - connected) * 10);
      if (new Int16Array(event.data).some((v) => Math.abs(v) > 100)) loud++;
    };
    const silent = context.createGain();
    silent.gain.value = 0;
    connected = context.currentTime;
    context.createMediaStreamSource(stream).connect(node).connect(silent).connect(context.destination);
    await context.resume();
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const clock = context.currentTime - connected;
    stream.getTracks().forEach((t) => t.stop());
    await context.close();
    return { sizes: [...new Set(sizes)], count: sizes.length, clock, excess, loud, rate: context.sampleRate };
  } catch (error) {
    return { error: `${error.name}: ${error.message}` };
  }
)";

TEST(EmbeddedCaptureWindow, TheAppsOwnPageCapturesAndStreamsSixteenKilohertzBlocks) {
  const std::string worklet = worklet_path();
  ASSERT_FALSE(worklet.empty()) << "no capture processor in " << TOVREL_DIST_DIR;
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(use_mock_capture_devices(app));

        const auto microphone = test::eval_js(app, kMicrophone, "main", 20s);
        ASSERT_TRUE(microphone) << microphone.error();
        EXPECT_EQ(json::parse(*microphone), json::parse(R"({"tracks":["live"]})"));

        // One second and more of the mock microphone through the meeting's processor.
        const auto blocks = test::eval_js(app, "const WORKLET = '" + worklet + "';\n" + kBlocks, "main", 30s);
        ASSERT_TRUE(blocks) << blocks.error();
        const auto result = json::parse(*blocks);
        ASSERT_FALSE(result.contains("error")) << *blocks;
        EXPECT_EQ(result["sizes"], json::array({3200})) << *blocks;
        // A block holds 0.1 s of sound, so at every block counted the audio clock read at that moment
        // bounds the count: ten a second since the source was connected, and two more for sound the
        // clock has not yet told; twice the rate would pass that by a block every tenth of a second. Readings
        // taken with the counting keep a loaded machine, which renders the sound late and in bursts,
        // on the right side of the bound.
        EXPECT_GE(result["count"].get<int>(), 8) << *blocks;
        EXPECT_LE(result["excess"].get<double>(), 2.0) << *blocks;
        EXPECT_GT(result["loud"].get<int>(), 0) << "the mock microphone's sound did not come through: " << *blocks;
      },
      120s);
}

TEST(EmbeddedCaptureWindow, APageOfAnotherOriginInTheWindowIsRefused) {
  test::LoopbackServer site([](const std::string&) {
    const std::string page = "<!doctype html><title>elsewhere</title><p>elsewhere</p>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\nConnection: close\r\n\r\n" + page;
  });
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(test::wait_for_page(app));
        ASSERT_TRUE(use_mock_capture_devices(app));
        const std::string address = site.url("/");
        test::on_main(app,
                      [&] { webkit_web_view_load_uri(app.internals().windows.at("main")->webview, address.c_str()); });
        ASSERT_TRUE(test::wait_for_js(app, "document.title === 'elsewhere' && document.readyState === 'complete'"));
        const auto answer = test::eval_js(app, kMicrophone, "main", 20s);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(json::parse(*answer), json::parse(R"({"error":"NotAllowedError"})"));
      },
      120s);
}

// The meeting bar's region in the scene page, for the page's scripts.
const std::string kBar = "document.querySelector('[role=region][aria-label=\"Live meeting\"]')";

bool click_bar_button(framework::AppHandle& app, const std::string& label) {
  const auto clicked =
      test::eval_js(app, "const button = [..." + kBar + ".querySelectorAll('button')].find((b) => b.textContent === " +
                             json(label).dump() + "); button?.click(); return !!button;");
  return clicked && *clicked == "true";
}

// With mock devices on, signs the page in to dev-service and opens `path` of the client.
bool open_signed_in(framework::AppHandle& app, const test::DevService& service, const std::string& path) {
  const std::string token = service.post("/__test/token", json::object())["token"];
  return test::wait_for_page(app) && use_mock_capture_devices(app) &&
         test::open_signed_in(app, service.base(), token, path);
}

TEST(EmbeddedCaptureWindow, TheScenePageJoinsALiveMeetingAndStreamsTheMicrophone) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(open_signed_in(app, service, "studio/sketches"));
        // The first load of the scene page takes the longest when every window suite runs at once.
        ASSERT_TRUE(test::wait_for_js(app, kBar + "?.innerText.includes('Studio call')", 60s));
        ASSERT_TRUE(click_bar_button(app, "Join with this browser"));
        ASSERT_TRUE(
            test::wait_for_js(app, kBar + "?.querySelector('[role=status]')?.textContent === \"You're in\"", 20s))
            << test::eval_js(app, "return " + kBar + "?.innerText;").value_or("");

        json report;
        ASSERT_TRUE(test::eventually([&] {
          report = service.get("/__test/meetings")[0];
          return report.is_object() && report["binaryFrames"].get<int>() >= 10;
        })) << report.dump();
        EXPECT_EQ(report["origin"], "tovrel://localhost");
        EXPECT_EQ(report["token"], true);
        EXPECT_EQ(report["query"]["kind"], "mic");
        EXPECT_EQ(report["frameSizes"].get<std::set<int>>(), std::set<int>{3200});
        EXPECT_GT(report["rms"].get<double>(), 0.0) << "the mock microphone's sound did not arrive";
        EXPECT_EQ(report["textFrames"], json::array());

        ASSERT_TRUE(click_bar_button(app, "Leave"));
        EXPECT_TRUE(test::eventually([&] { return service.get("/__test/meetings")[0]["closeReason"] == "left"; }));
      },
      120s);
}

// What a recording's first bytes say it is: "mp4" for an ISO media file (its first box is
// `ftyp`), "webm" for an EBML header, else the bytes themselves so a failure shows them.
std::string recording_kind(const json& first_bytes) {
  const std::string hex = first_bytes.is_string() ? first_bytes.get<std::string>() : "";
  if (hex.substr(8, 8) == "66747970") return "mp4";
  if (hex.starts_with("1a45dfa3")) return "webm";
  return "unknown bytes " + hex;
}

// Records the mock screen for a second and answers the number of bytes the recorder made.
const char* kScreenRecorder = R"(
  const screen = await navigator.mediaDevices.getDisplayMedia({ video: true });
  try {
    const recorder = new MediaRecorder(screen);
    let bytes = 0;
    recorder.ondataavailable = (event) => (bytes += event.data.size);
    recorder.start();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await new Promise((resolve) => {
      recorder.onstop = resolve;
      recorder.stop();
    });
    return bytes;
  } catch (error) {
    return `${error.name}: ${error.message}`;
  } finally {
    screen.getTracks().forEach((t) => t.stop());
  }
)";

const char* kRecorder = R"(
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  try {
    const recorder = new MediaRecorder(stream);
    recorder.start();
    recorder.stop();
    return 'ok';
  } catch (error) {
    return `${error.name}: ${error.message}`;
  } finally {
    stream.getTracks().forEach((t) => t.stop());
  }
)";

TEST(EmbeddedCaptureWindow, VoiceInputInTheComposerTranscribes) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  service.post("/__test/transcripts", json{{"texts", json::array({"Spoken in the window"})}});
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(open_signed_in(app, service, "acme/launch-plan"));
        const std::string box = "document.querySelector('[aria-label=\"Message\"]')";
        const auto button = [](const std::string& label) {
          return "document.querySelector('button[aria-label=\"" + label + "\"]')";
        };
        ASSERT_TRUE(test::wait_for_js(app, box + " && !" + box + ".disabled && " + button("Voice input"), 60s));
        // WebKitGTK records through GStreamer, whose MP4 muxer and AAC encoder come with
        // gstreamer1.0-plugins-bad (scripts/setup.sh installs it). CI has it, so there a recorder
        // that cannot be made is a failure; elsewhere it only means the package is missing.
        const auto recorder = test::eval_js(app, kRecorder, "main", 20s);
        ASSERT_TRUE(recorder) << recorder.error();
        if (*recorder != "\"ok\"") {
          if (std::getenv("CI")) FAIL() << "this WebKitGTK cannot record: " << *recorder;
          GTEST_SKIP() << "this WebKitGTK cannot record (is gstreamer1.0-plugins-bad installed?): " << *recorder;
        }
        ASSERT_TRUE(test::eval_js(app, button("Voice input") + ".click(); return 1;"));
        const std::string stop = button("Tap to transcribe (Esc to cancel)");
        ASSERT_TRUE(test::wait_for_js(app, stop, 10s)) << "recording did not start";
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(test::eval_js(app, stop + ".click(); return 1;"));
        EXPECT_TRUE(test::wait_for_js(app, box + ".value.includes('Spoken in the window')", 20s))
            << test::eval_js(app, "return document.body.innerText.slice(0, 2000);").value_or("");

        json sent;
        for (const auto& logged : service.get("/__test/requests")) {
          if (logged["method"] == "POST" && logged["path"] == "/api/transcribe") sent = logged;
        }
        ASSERT_TRUE(sent.is_object()) << "no transcription request";
        EXPECT_EQ(sent["origin"], "tovrel://localhost");
        const json audio = sent["body"]["parts"][0];
        EXPECT_EQ(audio["name"], "audio") << sent.dump();
        EXPECT_GT(audio["size"].get<int>(), 0) << sent.dump();
        // The file is named and typed for what the recorder made, and its bytes agree.
        const std::string kind = recording_kind(audio["firstBytes"]);
        EXPECT_EQ(audio["fileName"], "voice." + kind) << sent.dump();
        EXPECT_TRUE(audio["type"].get<std::string>().starts_with("audio/" + kind)) << sent.dump();
      },
      120s);
}

// No mock devices: the microphone is a sine source of a sound server of the test's own, reached
// through GStreamer as a person's microphone is. WebKitGTK's recorder hands over nothing there on
// GStreamer 1.22, and the composer sends the sound its capture processor took beside it.
TEST(EmbeddedCaptureWindow, VoiceInputFromARealSoundSourceTranscribes) {
  test::SoundServer sound;
  if (!sound.ready()) TOVREL_SKIP_OUTSIDE_CI("no sound server (scripts/setup.sh installs pulseaudio): " + sound.failure());
  test::ScopedEnv pulse("PULSE_SERVER", sound.address().c_str());
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  service.post("/__test/transcripts", json{{"texts", json::array({"Spoken into a real microphone"})}});
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::wait_for_page(app) && test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        const std::string box = "document.querySelector('[aria-label=\"Message\"]')";
        const auto button = [](const std::string& label) {
          return "document.querySelector('button[aria-label=\"" + label + "\"]')";
        };
        const std::string error = "(document.querySelector('.composer-error')?.textContent ?? '')";
        ASSERT_TRUE(test::wait_for_js(app, box + " && !" + box + ".disabled && " + button("Voice input"), 60s));
        ASSERT_TRUE(test::eval_js(app, button("Voice input") + ".click(); return 1;"));
        const std::string stop = button("Tap to transcribe (Esc to cancel)");
        ASSERT_TRUE(test::wait_for_js(app, stop, 20s))
            << "recording did not start: " << test::eval_js(app, "return " + error + ";").value_or("");
        // The window's capture stream is on the test's own server: the sine source is what it hears.
        std::vector<std::string> streams;
        EXPECT_TRUE(test::eventually([&] { return !(streams = sound.list("source-outputs")).empty(); }, 10s))
            << "no capture stream on the sound server";
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(test::eval_js(app, stop + ".click(); return 1;"));
        EXPECT_TRUE(test::wait_for_js(app, box + ".value === 'Spoken into a real microphone'", 30s))
            << "box: " << test::eval_js(app, "return " + box + ".value + ' | ' + " + error + ";").value_or("");

        json sent;
        for (const auto& logged : service.get("/__test/requests")) {
          if (logged["method"] == "POST" && logged["path"] == "/api/transcribe") sent = logged;
        }
        ASSERT_TRUE(sent.is_object()) << "no transcription request";
        const json audio = sent["body"]["parts"][0];
        const std::string first = audio["firstBytes"].is_string() ? audio["firstBytes"].get<std::string>() : "";
        if (audio["fileName"] == "voice.wav") {
          // "RIFF" then "WAVE": two seconds of 16 kHz 16-bit samples are 64,000 bytes; a loaded
          // machine may render a little late, never a second short.
          EXPECT_TRUE(first.starts_with("52494646") && first.substr(16, 8) == "57415645") << sent.dump();
          EXPECT_EQ(audio["type"], "audio/wav") << sent.dump();
          EXPECT_GE(audio["size"].get<int>(), 44 + 32000) << sent.dump();
        } else {
          // Where the platform's recorder delivers, its own file goes.
          const std::string kind = recording_kind(audio["firstBytes"]);
          EXPECT_EQ(audio["fileName"], "voice." + kind) << sent.dump();
          EXPECT_GT(audio["size"].get<int>(), 0) << sent.dump();
        }
      },
      120s);
}

TEST(EmbeddedCaptureWindow, ScreenRecordingInTheComposerUploadsTheRecordedFile) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        ASSERT_TRUE(open_signed_in(app, service, "acme/launch-plan"));
        const std::string box = "document.querySelector('[aria-label=\"Message\"]')";
        const auto button = [](const std::string& label) {
          return "document.querySelector('button[aria-label=\"" + label + "\"]')";
        };
        ASSERT_TRUE(test::wait_for_js(app, box + " && !" + box + ".disabled", 60s));
        ASSERT_TRUE(test::wait_for_js(app, button("Record screen + voice"), 10s))
            << "no screen button: "
            << test::eval_js(app, "return typeof navigator.mediaDevices?.getDisplayMedia + ' ' + typeof MediaRecorder;")
                   .value_or("");
        // WebKitGTK 2.50 builds its video recording branch around autovideoflip, which GStreamer has
        // only from 1.24; on GStreamer 1.22 (Debian 12) the recorder starts, stops and hands over
        // nothing, whatever plug-ins are installed. There is no recording to upload there.
        const auto video = test::eval_js(app, kScreenRecorder, "main", 30s);
        ASSERT_TRUE(video) << video.error();
        if (*video == "0")
          GTEST_SKIP() << "this WebKitGTK records no video from the screen (GStreamer older than 1.24)";
        ASSERT_NE(video->front(), '"') << "the screen recorder failed: " << *video;
        ASSERT_TRUE(test::eval_js(app, button("Record screen + voice") + ".click(); return 1;"));
        const std::string stop = button("Stop recording");
        ASSERT_TRUE(test::wait_for_js(app, stop, 20s))
            << "recording did not start: "
            << test::eval_js(app, "return document.querySelector('.composer-error')?.textContent ?? '';").value_or("");
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(test::eval_js(app, stop + ".click(); return 1;"));

        json file;
        ASSERT_TRUE(test::eventually(
            [&] {
              for (const auto& stored : service.get("/__test/uploads")["files"]) {
                if (stored["name"].get<std::string>().starts_with("screen-")) file = stored;
              }
              return file.is_object();
            },
            30s))
            << test::eval_js(app, "return document.querySelector('.composer')?.innerText ?? '';").value_or("");
        EXPECT_GT(file["size"].get<int>(), 0) << file.dump();
        const std::string kind = recording_kind(file["firstBytes"]);
        EXPECT_TRUE(file["name"].get<std::string>().ends_with("." + kind)) << file.dump();
        EXPECT_TRUE(file["type"].get<std::string>().starts_with("video/" + kind)) << file.dump();
      },
      120s);
}

TEST(EmbeddedCaptureWindow, AWindowWithoutAScreenSourceSaysSoInTheComposer) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        // No mock devices: under Xvfb there is no screen-capture portal, so WebKit has no source.
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::wait_for_page(app) && test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        const std::string record = "document.querySelector('button[aria-label=\"Record screen + voice\"]')";
        ASSERT_TRUE(test::wait_for_js(app, record, 60s));
        ASSERT_TRUE(test::eval_js(app, record + ".click(); return 1;"));
        const std::string error = "document.querySelector('.composer-error')";
        EXPECT_TRUE(test::wait_for_js(app, error + "?.textContent === 'Could not start screen recording'", 20s))
            << test::eval_js(app, "return " + error + "?.textContent ?? 'no error shown';").value_or("");
      },
      120s);
}

}  // namespace
}  // namespace tovrel
