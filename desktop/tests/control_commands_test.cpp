// control_status and control_connect as the page calls them through the dispatcher.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "support/headless_app.hpp"
#include "support/loopback_http.hpp"
#include "support/temp_dir.hpp"

namespace tovrel {
namespace {

using nlohmann::json;

// The members are built in this order: the temp folder, then XDG_CONFIG_HOME pointing at it, then
// the app. The app must come last so that it starts under that variable, and members are destroyed
// in reverse, so it is also gone before the folder is.
class ControlCommands : public ::testing::Test {
 protected:
  test::TempDir config_home;
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", config_home.path().c_str()};
  test::HeadlessApp app{generated_context(framework::AssetTable{}), handle_invoke};

  std::filesystem::path channel_file() const { return *app_data() / "control.channel.json"; }
  // The const_cast lets this const helper call handle() on the app; an empty result means that the
  // app could not name its data folder.
  std::optional<std::filesystem::path> app_data() const {
    auto folder = const_cast<test::HeadlessApp&>(app).handle().app_data_dir();
    if (!folder) return std::nullopt;
    return *folder;
  }
};

TEST_F(ControlCommands, StatusFollowsTheFile) {
  auto status = app.call("control_status");
  ASSERT_TRUE(status && status->ok);
  EXPECT_EQ(status->value.dump(), R"({"configured":false,"server_url":null,"target_asset_id":null})");

  // write() gets a path relative to the temp folder, hence lexically_relative. The text after the
  // closing brace spoils the whole file, so the status reads as not configured.
  config_home.write(channel_file().lexically_relative(config_home.path()).string(),
                    R"({"server_url":"http://s//","user_token":"secret","target_asset_id":"a"} trailing)");
  status = app.call("control_status");
  EXPECT_FALSE(status->value["configured"].get<bool>());

  // The extra key `x` does no harm, and the doubled slash comes back exactly as written.
  config_home.write(channel_file().lexically_relative(config_home.path()).string(),
                    R"({"server_url":"http://s//","user_token":"secret","target_asset_id":"a","x":1})");
  status = app.call("control_status");
  ASSERT_TRUE(status && status->ok);
  // Keys in the record's order; the user token is never part of the answer.
  nlohmann::ordered_json expected = {{"configured", true}, {"server_url", "http://s//"}, {"target_asset_id", "a"}};
  EXPECT_EQ(status->value, expected);
}

TEST_F(ControlCommands, ConnectWritesTheFileAndStartsBeating) {
  test::FakeHttpServer server(
      [](const test::HttpMessage&) { return std::string("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"); });
  const std::string url = fmt::format("http://127.0.0.1:{}", server.port());

  // Without serverUrl the call must be refused before anything is written, which the missing file
  // proves.
  const auto missing = app.call("control_connect", {{"userToken", "t"}, {"targetAssetId", "a"}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->value,
            "invalid args `serverUrl` for command `control_connect`: command control_connect missing "
            "required key serverUrl");
  EXPECT_FALSE(std::filesystem::exists(channel_file()));

  const auto connected = app.call("control_connect", {{"serverUrl", url}, {"userToken", "t"}, {"targetAssetId", "a"}});
  ASSERT_TRUE(connected);
  EXPECT_TRUE(connected->ok);
  EXPECT_EQ(connected->value, nullptr);
  // Fields left out of the call are still written, as null. Doubled braces are fmt's way of
  // printing single ones.
  EXPECT_EQ(test::read_file(channel_file()),
            fmt::format("{{\n  \"heartbeat_fields\": null,\n  \"server_url\": \"{}\",\n  \"target_asset_id\": \"a\",\n"
                        "  \"user_token\": \"t\"\n}}",
                        url));
  struct stat info;
  ASSERT_EQ(stat(channel_file().c_str(), &info), 0);
  // The mask drops the file type bits; only the owner may read the token.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // The size check stops the test before beats[0] could be read from an empty list.
  const auto beats = server.wait_for(1);
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].request.header("authorization"), "Bearer t");

  const auto with_fields = app.call(
      "control_connect",
      {{"serverUrl", url}, {"userToken", "t"}, {"targetAssetId", "a"}, {"heartbeatFields", {{"site", "lab"}}}});
  EXPECT_TRUE(with_fields->ok);
  EXPECT_NE(test::read_file(channel_file()).find("\"heartbeat_fields\": {\n    \"site\": \"lab\"\n  }"),
            std::string::npos);
}

TEST_F(ControlCommands, ConnectFailsWhenTheFolderCannotBeWritten) {
  // A plain file takes the name of the data folder, so using it as a folder fails with ENOTDIR,
  // which is 20 on Linux.
  config_home.write("dev.tovrel.desktop", "a file where the folder should be");
  const auto refused =
      app.call("control_connect", {{"serverUrl", "http://s"}, {"userToken", "t"}, {"targetAssetId", "a"}});
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->value, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tovrel
